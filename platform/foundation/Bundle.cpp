/*
 * Gives access to a bundle directory: its description, its resource files and its localised texts.
 * The description is read once, on construction, while text tables are loaded on first use and
 * cached per language and table. Resource and table names are checked before they become paths, so
 * that they cannot lead out of the resource directory. The list of main bundles and each bundle's
 * table cache have a mutex of their own.
 */
#include "platform/foundation/Bundle.h"

#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFallbackLanguage = "zh-Hans";

std::mutex mainMutex;
// Every bundle set as the main one; the last is current.
std::vector<std::shared_ptr<Bundle>> mainBundles;

// A JSON object read from a file; empty when the file is missing, and after a log line when it
// holds something else.
nlohmann::json readObjectFile(const fs::path& path) {
  std::optional<std::string> bytes = readFile(path);
  if (!bytes) return nlohmann::json::object();
  Result<nlohmann::json> parsed = JSONSerialization::JSONObjectWithData(*bytes);
  if (!parsed.ok() || !parsed.value().is_object()) {
    logLine("corrupt bundle file " + path.string() + ", ignoring it (" +
            (parsed ? std::string("not an object") : parsed.error().localizedDescription) + ")");
    return nlohmann::json::object();
  }
  return std::move(parsed).value();
}

// A failing check counts as no directory, so the bundle's top is used instead of throwing.
fs::path resourcesOf(const fs::path& bundle) {
  std::error_code error;
  fs::path resources = bundle / "Resources";
  return fs::is_directory(resources, error) ? resources : bundle;
}

// A relative path that stays inside the directory it is resolved against.
bool staysInside(const fs::path& relative) {
  // Joining an absolute path to a directory would discard the directory, so it is refused here.
  if (relative.empty() || relative.is_absolute()) return false;
  for (const fs::path& part : relative) {
    // Whole components are compared: "a..b" passes, while "a/../b" is refused although it would
    // end up inside.
    if (part == "..") return false;
  }
  return true;
}

bool isPlainName(const std::string& name) {
  // Refusing a leading dot covers "." and ".." as well as hidden names.
  return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos;
}

std::string deviceLanguage() {
  try {
    return device::Device::currentShared()->currentDescription().languageCode;
  } catch (const std::logic_error&) {
    return kFallbackLanguage;  // no device yet
  }
}

}  // namespace

const Bundle& Bundle::main() {
  std::lock_guard lock(mainMutex);
  if (mainBundles.empty()) throw std::logic_error("no main bundle");
  // The reference outlives the lock because setMain only appends to the list and nothing takes a
  // bundle out of it.
  return *mainBundles.back();
}

void Bundle::setMain(const fs::path& path) {
  // Built before the lock is taken, so reading Info.json does not hold up callers of main().
  std::shared_ptr<Bundle> bundle(new Bundle(path));
  std::lock_guard lock(mainMutex);
  mainBundles.push_back(std::move(bundle));
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const fs::path& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return nullptr;
  return std::shared_ptr<Bundle>(new Bundle(path));
}

Bundle::Bundle(fs::path path)
    : path_(std::move(path)), resourcePath_(resourcesOf(path_)), info_(readObjectFile(path_ / "Info.json")) {}

std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view extension) const {
  std::string fileName(name);
  if (!extension.empty()) {
    fileName.push_back('.');
    fileName.append(extension);
  }
  fs::path relative(fileName);
  if (!staysInside(relative)) return std::nullopt;
  fs::path candidate = resourcePath_ / relative;
  if (!fileExists(candidate)) return std::nullopt;
  return candidate;
}

std::string Bundle::localizedString(const std::string& key, const std::string& table) const {
  // The language is asked for on each call, so a change on the device takes effect without a new
  // bundle.
  for (const std::string& language : {deviceLanguage(), std::string(kFallbackLanguage)}) {
    if (std::optional<std::string> text = lookUp(language, table, key)) return *text;
  }
  return key;
}

std::optional<std::string> Bundle::lookUp(const std::string& language, const std::string& table,
                                          const std::string& key) const {
  if (!isPlainName(language) || !isPlainName(table)) return std::nullopt;
  std::lock_guard lock(tablesMutex_);
  // A missing or corrupt table is cached as an empty object too, so its file is not read again and
  // its log line appears once per bundle. Loading happens under the lock, which keeps two threads
  // from reading the same table.
  auto [entry, inserted] = tables_.try_emplace({language, table});
  if (inserted) entry->second = readObjectFile(resourcePath_ / (language + ".lproj") / (table + ".json"));
  auto found = entry->second.find(key);
  // A value that is not a string counts as absent, which sends localizedString on to the next
  // language.
  if (found == entry->second.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

nlohmann::json Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  auto found = info_.find(key);
  return found == info_.end() ? nlohmann::json() : *found;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
  nlohmann::json identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
  if (!identifier.is_string()) return std::nullopt;
  return identifier.get<std::string>();
}

}  // namespace foundation
