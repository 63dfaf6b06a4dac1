/*
 * Keeps each named pasteboard in a map of this process or in a file of its own in the device's
 * pasteboards directory. A handle holds only the key and the path, so operations look the state up
 * again under one lock, and handles to one name agree. setPersistent moves the items between the
 * two places, and setData writes to the file when there is one, else to the map. File names are a
 * reversible escape of the pasteboard name, which lets names() recover the names from a directory
 * listing.
 */
#include "platform/ui/Pasteboard.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace ui {
namespace fs = std::filesystem;
namespace {

using Items = std::map<std::string, std::string>;
using nlohmann::json;

constexpr std::string_view kExtension = ".pasteboard";
// Counts the escaped name with its extension, which takes 11 bytes and leaves 244. An escaped byte
// takes three: 81 of them make 243 + 11 = 254 and fit, 82 do not. A pasteboard with a longer name
// can live in memory but cannot become persistent.
constexpr size_t kLongestFileName = 255;

// Pasteboards that are not persistent, by data root and name; one lock guards them and the files.
struct Store {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Items> transient;
};

// Built on first use, which the language makes thread-safe.
Store& store() {
  static Store instance;
  return instance;
}

// Devices opened through different paths to one root must get the same key, so the path is
// resolved first. The weak form also accepts a path whose last parts do not exist; on an error the
// root is used as given.
std::string rootKeyOf(const device::Device& device) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(device.root(), error);
  return (error ? device.root() : canonical).string();
}

// A leading dot is escaped, so no name can become "." or ".." as a path component. '%' is not kept
// either, which makes the decoding unambiguous.
bool keptAsIs(char c, size_t position) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '-' || (c == '.' && position > 0);
}

// The name as a file name: letters, digits, '_', '-' and inner dots as they are, any other byte
// as %XX.
std::string fileNameFor(std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string file;
  for (size_t i = 0; i < name.size(); ++i) {
    if (keptAsIs(name[i], i)) {
      file += name[i];
    } else {
      const unsigned char u = static_cast<unsigned char>(name[i]);
      // The high four bits give the first digit and the low four the second: byte 0xC3 becomes
      // "%C3".
      file += {'%', kDigits[u >> 4], kDigits[u & 0x0f]};
    }
  }
  return file + std::string(kExtension);
}

// Undoes fileNameFor. A file with another extension or a broken escape gives nullopt, and names()
// then passes over it.
std::optional<std::string> nameFromFileName(std::string_view file) {
  if (!file.ends_with(kExtension)) return std::nullopt;
  file.remove_suffix(kExtension.size());
  std::string name;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] != '%') {
      name += file[i];
      continue;
    }
    // Both digits must be there: in "a%2" the '%' is at 1 and 1 + 2 reaches the size 3, so the
    // name is rejected.
    if (i + 2 >= file.size()) return std::nullopt;
    const std::string hex(file.substr(i + 1, 2));
    if (!std::isxdigit(static_cast<unsigned char>(hex[0])) || !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
      return std::nullopt;
    }
    name += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return name;
}

// A missing "items" entry, or one that is not an object, gives an empty map; values that are not
// binary are skipped.
Items readItems(const fs::path& file) {
  const json stored = foundation::readDictionaryFileKeepingSoundEntries(file, "pasteboard", {"items"});
  Items items;
  auto list = stored.find("items");
  if (list == stored.end() || !list->is_object()) return items;
  for (const auto& [type, data] : list->items()) {
    if (data.is_binary()) items[type] = std::string(data.get_binary().begin(), data.get_binary().end());
  }
  return items;
}

// The data is stored as binary because it may be any bytes, while JSON text must be UTF-8.
bool writeItems(const fs::path& file, const Items& items) {
  json list = json::object();
  for (const auto& [type, data] : items) list[type] = json::binary(std::vector<std::uint8_t>(data.begin(), data.end()));
  if (file.filename().string().size() > kLongestFileName ||
      !foundation::writeDictionaryFile(file, {{"items", std::move(list)}})) {
    foundation::logLine("cannot store pasteboard file " + file.string());
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<Pasteboard> Pasteboard::withName(const std::string& name, bool create) {
  return withName(device::Device::current(), name, create);
}

// The handle is made before the lookup because it carries the key and the path to look for; making
// it creates neither an entry nor a file.
std::shared_ptr<Pasteboard> Pasteboard::withName(const device::Device& device, const std::string& name, bool create) {
  if (name.empty()) return nullptr;
  std::shared_ptr<Pasteboard> pasteboard(
      new Pasteboard(rootKeyOf(device), device.pasteboardsPath() / fileNameFor(name), name));
  Store& s = store();
  std::lock_guard lock(s.mutex);
  const auto key = std::make_pair(pasteboard->rootKey_, name);
  if (s.transient.contains(key) || foundation::fileExists(pasteboard->file_)) return pasteboard;
  if (!create) return nullptr;
  // The empty entry is what makes the pasteboard exist for later lookups.
  s.transient[key];
  return pasteboard;
}

// Clears both places, and a name found in neither is no error. Handles made earlier still work:
// setData through one makes the pasteboard again, in memory.
void Pasteboard::remove(const device::Device& device, const std::string& name) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.transient.erase({rootKeyOf(device), name});
  std::error_code ignored;
  fs::remove(device.pasteboardsPath() / fileNameFor(name), ignored);
}

// The set drops a name found in both places and returns the names sorted. A directory that cannot
// be opened adds none.
std::vector<std::string> Pasteboard::names(const device::Device& device) {
  const std::string rootKey = rootKeyOf(device);
  std::set<std::string> names;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  for (const auto& [key, items] : s.transient) {
    if (key.first == rootKey) names.insert(key.second);
  }
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(device.pasteboardsPath(), error)) {
    if (std::optional<std::string> name = nameFromFileName(entry.path().filename().string())) names.insert(*name);
  }
  return {names.begin(), names.end()};
}

Pasteboard::Pasteboard(std::string rootKey, fs::path file, std::string name)
    : rootKey_(std::move(rootKey)), file_(std::move(file)), name_(std::move(name)) {}

bool Pasteboard::isPersistent() const {
  std::lock_guard lock(store().mutex);
  return foundation::fileExists(file_);
}

bool Pasteboard::setPersistent(bool persistent) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  const auto key = std::make_pair(rootKey_, name_);
  const bool stored = foundation::fileExists(file_);
  if (persistent == stored) return true;
  if (persistent) {
    auto found = s.transient.find(key);
    // The map entry goes only after the file is written, so a failed write leaves the items in
    // memory.
    if (!writeItems(file_, found == s.transient.end() ? Items() : found->second)) return false;
    if (found != s.transient.end()) s.transient.erase(found);
    return true;
  }
  // The items must be read before the file is removed, since the file holds their only copy.
  s.transient[key] = readItems(file_);
  std::error_code ignored;
  fs::remove(file_, ignored);
  return true;
}

bool Pasteboard::setData(std::string_view bytes, const std::string& type) {
  // The type becomes a key in the stored dictionary. It is checked for pasteboards in memory too,
  // so that setPersistent can store them later.
  if (!foundation::isValidUtf8(type)) {
    foundation::logLine("pasteboard \"" + foundation::repairUtf8(name_) + "\" refuses the type \"" +
                        foundation::repairUtf8(type) + "\" (text that is not valid UTF-8)");
    return false;
  }
  Items items = {{type, std::string(bytes)}};
  Store& s = store();
  std::lock_guard lock(s.mutex);
  if (foundation::fileExists(file_)) return writeItems(file_, items);
  s.transient[{rootKey_, name_}] = std::move(items);
  return true;
}

// Takes no lock itself: items() does, and locking the same std::mutex twice on one thread is not
// allowed.
std::optional<std::string> Pasteboard::dataForPasteboardType(const std::string& type) const {
  Items all = items();
  auto found = all.find(type);
  if (found == all.end()) return std::nullopt;
  return found->second;
}

// Returns a copy made under the lock, so the caller can read it while other threads write.
std::map<std::string, std::string> Pasteboard::items() const {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto found = s.transient.find({rootKey_, name_});
  if (found != s.transient.end()) return found->second;
  return foundation::fileExists(file_) ? readItems(file_) : Items();
}

}  // namespace ui
