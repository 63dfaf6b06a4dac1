/*
 * Decides whether a named field is allowed, from on/off switches kept in a local and a server
 * file. updateServerConfig turns the imprint's "cfgfd" text into switches, stores them and reads
 * the file back into memory, and doIsValidField answers from that copy. The local set, with its
 * switches all on, is written by the constructor and plays no part in that answer. mutex_ guards
 * the two copies in memory, not the files.
 */
#include "OLCommon/OLConfigManager.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"

namespace olcommon {
namespace {

constexpr std::int64_t kMinimumSwitchVersion = 1000;

struct NamedBit {
  int position;  // bit number, least significant first
  const char* field;
};

// The positions belong to the server's number format. A header number of 4096 has only bit 12 set,
// so it turns on header_is_jailbroken and turns the other three off.
constexpr std::array<NamedBit, 4> kHeaderFields = {
    {{1, "header_idfa"}, {2, "header_idfv"}, {4, "header_halvexid"}, {12, "header_is_jailbroken"}}};
constexpr std::array<NamedBit, 2> kInnerFields = {{{1, "inner_winfo"}, {3, "inner_lbs"}}};

// A failed write is only logged. Callers are not told, and go on with what the file held before.
void writeConfigFile(const std::filesystem::path& file, const nlohmann::json& config) {
  if (foundation::writeFileAtomically(file, foundation::archivedData(config))) return;
  logLiteral(kLogComponentCommon, kLogFlagError, "The configuration file %@ could not be written.",
             file.filename().string());
}

// Gives at least one part, even for an empty text, and keeps empty parts: "6," gives "6" and "".
// The parts are views, so the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The leading integer of a text, as the platform reads a number from one: "1001@..." or " 12x" give
// their digits, a text without any gives 0.
std::int64_t leadingInteger(std::string_view text) {
  text = trimmed(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  // On a text without digits or a number too large for 64 bits, from_chars leaves value at 0,
  // which serverConfigDic then refuses as too low a version.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A plain non-negative decimal number, or nothing.
std::optional<std::uint64_t> decimalNumber(std::string_view text) {
  text = trimmed(text);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: " 6 " gives 6, while "12x", "-1", an empty text and a number
  // beyond 64 bits give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <std::size_t N>
void addSwitches(nlohmann::json& switches, const std::array<NamedBit, N>& fields, std::uint64_t bits) {
  // Writes an entry for a cleared bit too. The explicit false matters, because doIsValidField
  // allows a field that has no entry.
  for (const NamedBit& bit : fields) switches[bit.field] = ((bits >> bit.position) & 1) == 1;
}

// A missing, unreadable or non-dictionary file gives an empty object, which callers take as
// nothing stored.
nlohmann::json readDictionary(const std::filesystem::path& path) {
  foundation::Result<std::string> bytes = foundation::readStoredFile(path);
  if (!bytes) return nlohmann::json::object();
  std::optional<nlohmann::json> value = foundation::unarchivedObject(bytes.value());
  return value && value->is_object() ? *value : nlohmann::json::object();
}

}  // namespace

OLConfigManager::OLConfigManager(LibraryContext& library) : library_(library) {
  nlohmann::json allowed = nlohmann::json::object();
  // With all bits set, each known field comes out as true.
  addSwitches(allowed, kHeaderFields, ~std::uint64_t{0});
  addSwitches(allowed, kInnerFields, ~std::uint64_t{0});
  localConfig_ = allowed;
  serverConfig_ = nlohmann::json::object();
  saveLocalConfig(allowed);
}

OLConfigManager& OLConfigManager::shareInstance() { return LibraryContext::current().configManager(); }

bool OLConfigManager::isValidField(const std::string& name) { return shareInstance().doIsValidField(name); }

void OLConfigManager::saveConfig(const nlohmann::json& config, long type) { shareInstance().doSaveConfig(config, type); }

// Expects "version@header,inner" with a version of at least 1000. "1001@6,8" gives header 6 (bits
// 1 and 2), so idfa and idfv are on and halvexid and is_jailbroken off, and inner 8 (bit 3), so
// lbs is on and winfo off. "999@6,8" gives an empty object. Anything after a second '@' or a
// second ',' is ignored.
nlohmann::json OLConfigManager::serverConfigDic(std::string_view text) {
  const std::vector<std::string_view> versioned = split(text, '@');
  if (versioned.size() < 2 || leadingInteger(versioned[0]) < kMinimumSwitchVersion || versioned[1].empty()) {
    return nlohmann::json::object();
  }
  const std::vector<std::string_view> numbers = split(versioned[1], ',');
  if (numbers.size() < 2) return nlohmann::json::object();
  std::optional<std::uint64_t> header = decimalNumber(numbers[0]);
  std::optional<std::uint64_t> inner = decimalNumber(numbers[1]);
  if (!header || !inner) return nlohmann::json::object();
  nlohmann::json switches = nlohmann::json::object();
  addSwitches(switches, kHeaderFields, *header);
  addSwitches(switches, kInnerFields, *inner);
  return switches;
}

void OLConfigManager::updateServerConfig() {
  std::shared_ptr<EnvelopeBuilding> builder = library_.envelopeBuilder();
  std::optional<std::string> text = builder ? builder->imprintProperty("cfgfd") : std::nullopt;
  if (text && !text->empty()) {
    // A text that converts to nothing keeps the stored switches.
    if (nlohmann::json switches = serverConfigDic(*text); !switches.empty()) doSaveConfig(switches, kServerConfig);
  }
  // Read back even when no new text came, so switches stored by an earlier run take effect. An
  // empty result leaves the copy in memory alone.
  nlohmann::json stored = readServerConfig();
  if (stored.empty()) return;
  // Taken only now, so the file work above does not hold up doIsValidField.
  std::lock_guard lock(mutex_);
  serverConfig_ = std::move(stored);
}

bool OLConfigManager::doIsValidField(const std::string& name) {
  if (name.empty()) return false;
  std::lock_guard lock(mutex_);
  // While nothing is stored, the copy stays empty and each call reads the file again.
  if (serverConfig_.empty()) serverConfig_ = readServerConfig();
  auto found = serverConfig_.find(name);
  // Fields are allowed unless switched off: a name without an entry, or with a value that is
  // neither boolean nor number, passes.
  if (found == serverConfig_.end() || !(found->is_boolean() || found->is_number())) return true;
  return found->is_boolean() ? found->get<bool>() : found->get<double>() != 0;
}

// Writes the file only. The copies in memory do not change here, which is why updateServerConfig
// reads the file back. Another type or a config that is not an object is ignored.
void OLConfigManager::doSaveConfig(const nlohmann::json& config, long type) {
  if (!config.is_object()) return;
  if (type == kServerConfig) saveServerConfig(config);
  if (type == kLocalConfig) saveLocalConfig(config);
}

nlohmann::json OLConfigManager::readLocalConfig() const { return readDictionary(localFilePath()); }

void OLConfigManager::saveLocalConfig(const nlohmann::json& config) { writeConfigFile(localFilePath(), config); }

nlohmann::json OLConfigManager::readServerConfig() const { return readDictionary(serverPath()); }

void OLConfigManager::saveServerConfig(const nlohmann::json& config) { writeConfigFile(serverPath(), config); }

std::filesystem::path OLConfigManager::configDirectory() const {
  const std::filesystem::path directory = OLFileUtility::ostrelDirectory() / "olconfig";
  // The once flag lives in the library context, so the directory is checked once per context and
  // not on each path lookup.
  std::call_once(library_.utilsCaches().configDirectoryOnce, [&] {
    if (!foundation::fileExists(directory)) OLFileUtility::makeAbsDir(directory);
  });
  return directory;
}

std::filesystem::path OLConfigManager::localFilePath() const { return configDirectory() / "localConfig"; }

std::filesystem::path OLConfigManager::serverPath() const { return configDirectory() / "serverConfig"; }

nlohmann::json OLConfigManager::localConfig() const {
  std::lock_guard lock(mutex_);
  return localConfig_;
}

nlohmann::json OLConfigManager::serverConfig() const {
  std::lock_guard lock(mutex_);
  return serverConfig_;
}

}  // namespace olcommon
