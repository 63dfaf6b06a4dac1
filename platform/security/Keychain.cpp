/*
 * Keeps generic-password items in one file and changes them by rewriting it. Each operation takes
 * the lock, reads the file into a vector and works on that vector; those that change items then
 * write the whole vector back. Nothing is cached between calls, so two Keychain objects on the
 * same path see each other's writes. A thread must not lock a std::mutex twice, so one operation
 * must not call another.
 */
#include "platform/security/Keychain.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/EnumNames.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace security {
namespace {

using nlohmann::json;

constexpr const char* kItemsKey = "genericPasswords";
constexpr mode_t kOwnerOnly = 0600;

// Used in both directions: to write a level's name and to read it back. The names are part of the
// stored format: after a rename, items stored under the old name no longer parse and the next
// write drops them.
constexpr foundation::EnumNames<Accessibility, 7> kAccessibilityNames = {{
    {Accessibility::whenUnlocked, "whenUnlocked"},
    {Accessibility::afterFirstUnlock, "afterFirstUnlock"},
    {Accessibility::always, "always"},
    {Accessibility::whenPasscodeSetThisDeviceOnly, "whenPasscodeSetThisDeviceOnly"},
    {Accessibility::whenUnlockedThisDeviceOnly, "whenUnlockedThisDeviceOnly"},
    {Accessibility::afterFirstUnlockThisDeviceOnly, "afterFirstUnlockThisDeviceOnly"},
    {Accessibility::alwaysThisDeviceOnly, "alwaysThisDeviceOnly"},
}};

// Keychain files are read, changed and written whole; one lock keeps this process's operations apart.
std::mutex keychainMutex;

// A field left unset matches anything, so an empty query matches every item, and deleteItems({})
// empties the keychain.
bool matches(const KeychainQuery& query, const KeychainItem& item) {
  return (!query.service || *query.service == item.service) && (!query.account || *query.account == item.account);
}

// The data goes in as binary because it may be any bytes, while JSON text has to be UTF-8.
// itemFromJson accepts nothing but binary there, so the two must change together.
json toJson(const KeychainItem& item) {
  return {{"service", item.service},
          {"account", item.account},
          {"accessibility", accessibilityName(item.accessibility)},
          {"data", json::binary(std::vector<std::uint8_t>(item.data.begin(), item.data.end()))}};
}

// Nothing for an entry that is not a well-formed item.
std::optional<KeychainItem> itemFromJson(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  // Gives a pointer into `entry`, valid while the entry lives, or null when the key is missing or
  // holds something other than a string.
  auto text = [&](const char* key) -> const json* {
    auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? &*found : nullptr;
  };
  const json *service = text("service"), *account = text("account"), *accessibility = text("accessibility");
  auto data = entry.find("data");
  if (!service || !account || !accessibility || data == entry.end() || !data->is_binary()) return std::nullopt;
  std::optional<Accessibility> level = accessibilityNamed(accessibility->get_ref<const std::string&>());
  if (!level) return std::nullopt;
  return KeychainItem{service->get<std::string>(), account->get<std::string>(), *level,
                      std::string(data->get_binary().begin(), data->get_binary().end())};
}

std::vector<KeychainItem> readItems(const std::filesystem::path& file) {
  const json stored = foundation::readDictionaryFileKeepingSoundEntries(file, "keychain", {kItemsKey});
  std::vector<KeychainItem> items;
  auto list = stored.find(kItemsKey);
  if (list == stored.end() || !list->is_array()) return items;
  for (const json& entry : *list) {
    // An entry that does not parse is skipped without failing the rest. Since writers save what
    // was read here, that entry is gone from the file after the next write.
    if (std::optional<KeychainItem> item = itemFromJson(entry)) items.push_back(std::move(*item));
  }
  return items;
}

// Replaces the stored list, so callers pass every item that is to remain, not just the changed
// ones.
OSStatus writeItems(const std::filesystem::path& file, const std::vector<KeychainItem>& items) {
  json list = json::array();
  for (const KeychainItem& item : items) list.push_back(toJson(item));
  return foundation::writeDictionaryFile(file, {{kItemsKey, std::move(list)}}, kOwnerOnly) ? errSecSuccess : errSecIO;
}

}  // namespace

const char* accessibilityName(Accessibility accessibility) { return foundation::nameOf(kAccessibilityNames, accessibility); }

std::optional<Accessibility> accessibilityNamed(std::string_view name) {
  return foundation::valueNamed(kAccessibilityNames, name);
}

Keychain::Keychain(const device::Device& device) : file_(device.keychainPath() / "keychain.db") {}

OSStatus Keychain::add(const KeychainItem& item) {
  // Checked before the lock and the file are touched. The data needs no such check, as it is
  // stored as binary; the names are repaired for the log line because they may hold broken bytes.
  if (!foundation::isValidUtf8(item.service) || !foundation::isValidUtf8(item.account)) {
    foundation::logLine("keychain refuses an item whose service or account is not valid UTF-8: service \"" +
                        foundation::repairUtf8(item.service) + "\" account \"" + foundation::repairUtf8(item.account) +
                        "\"");
    return errSecParam;
  }
  // Held from the read to the write: otherwise two adds could start from the same list and the
  // later write would lose the earlier item.
  std::lock_guard lock(keychainMutex);
  std::vector<KeychainItem> items = readItems(file_);
  // This scan keeps service and account unique in the file; update cannot break that, because it
  // changes neither of them.
  for (const KeychainItem& existing : items) {
    if (existing.service == item.service && existing.account == item.account) return errSecDuplicateItem;
  }
  items.push_back(item);
  return writeItems(file_, items);
}

KeychainMatch Keychain::copyMatching(const KeychainQuery& query) const {
  std::lock_guard lock(keychainMutex);
  KeychainMatch match;
  // The vector is a temporary that lives until the loop ends, so its items can be moved out
  // instead of copied.
  for (KeychainItem& item : readItems(file_)) {
    if (matches(query, item)) match.items.push_back(std::move(item));
  }
  match.status = match.items.empty() ? errSecItemNotFound : errSecSuccess;
  return match;
}

OSStatus Keychain::update(const KeychainQuery& query, const KeychainChanges& changes) {
  std::lock_guard lock(keychainMutex);
  std::vector<KeychainItem> items = readItems(file_);
  bool found = false;
  // Changes every match, not just the first. Empty changes still count as found, so the file is
  // rewritten with the same items and the answer is success.
  for (KeychainItem& item : items) {
    if (!matches(query, item)) continue;
    found = true;
    if (changes.accessibility) item.accessibility = *changes.accessibility;
    if (changes.data) item.data = *changes.data;
  }
  return found ? writeItems(file_, items) : errSecItemNotFound;
}

OSStatus Keychain::deleteItems(const KeychainQuery& query) {
  std::lock_guard lock(keychainMutex);
  std::vector<KeychainItem> items = readItems(file_);
  // With no match the file is left unwritten.
  if (std::erase_if(items, [&](const KeychainItem& item) { return matches(query, item); }) == 0) {
    return errSecItemNotFound;
  }
  return writeItems(file_, items);
}

}  // namespace security
