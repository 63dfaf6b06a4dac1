// The persistent, in-memory and keychain layers of the settings cache.

#include <limits>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"

namespace olcommon {
namespace {

// Fetched anew for each operation, so the layer keeps no store handle of its own between calls.
std::shared_ptr<foundation::UserDefaults> defaults() { return foundation::UserDefaults::standard(); }

// Built per call for the device of the current library context, so a change of context also
// changes which keychain is used.
security::Keychain keychain() { return security::Keychain(LibraryContext::current().device()); }

// The stored integer, or nothing when the key is missing or holds another kind.
std::optional<std::int64_t> storedInteger(const std::string& key) {
  std::optional<nlohmann::json> value = OLConfigureCache::objectWithKey(key);
  // A string such as "junk" or a fraction such as 1.5 counts as missing, so callers fall back to
  // their own starting value and get<> never meets a wrong kind.
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

// Adds without wrapping: the largest value plus 1 stays the largest value, so a counter at its
// limit cannot jump to a negative number.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // end was passed.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

// Replaces the item named `name` with one holding `data`.
void replaceKeychainItem(const std::string& name, std::string data) {
  security::Keychain items = keychain();
  security::KeychainItem item = OLConfigureCache::getKeychainQuery(name);
  // The old item goes first because a keychain refuses a second item with the same service and
  // account; add alone would leave the old data in place.
  items.deleteItems({item.service, item.account});
  item.data = std::move(data);
  items.add(item);
}

// Looks the item up with the name as both service and account, which must match what
// getKeychainQuery puts into a saved item.
std::optional<std::string> keychainData(const std::string& name) {
  security::KeychainMatch match = keychain().copyMatching({name, name});
  if (match.status != security::errSecSuccess || match.items.empty()) return std::nullopt;
  return match.items.front().data;
}

}  // namespace

std::optional<nlohmann::json> OLConfigureCache::objectWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  return defaults()->objectForKey(key);
}

std::optional<std::string> OLConfigureCache::textWithKey(const std::string& key) {
  std::optional<nlohmann::json> value = objectWithKey(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

void OLConfigureCache::setObject(const nlohmann::json& value, const std::string& key) {
  // A null value is ignored and does not erase the key; erasing takes removeObjectForKey.
  if (value.is_null() || key.empty()) return;
  std::shared_ptr<foundation::UserDefaults> store = defaults();
  store->setObject(value, key);
  store->synchronize();
}

void OLConfigureCache::removeObjectForKey(const std::string& key) {
  if (key.empty()) return;
  std::shared_ptr<foundation::UserDefaults> store = defaults();
  store->removeObjectForKey(key);
  store->synchronize();
}

foundation::UserDefaults::Batch OLConfigureCache::batchedWrites() { return foundation::UserDefaults::Batch(defaults()); }

std::optional<nlohmann::json> OLConfigureCache::memoryCacheObjectWithKey(const std::string& key) {
  OLConfigureCache& cache = sharedInstance();
  std::lock_guard lock(cache.memoryMutex_);
  auto found = cache.cachedDict_.find(key);
  if (found == cache.cachedDict_.end()) return std::nullopt;
  // The value is copied into the result while the lock is still held, so the caller's copy is
  // unaffected by later writes.
  return *found;
}

// Writes to the dictionary in memory alone; objectWithKey does not see these values.
void OLConfigureCache::memoryCacheObject(const nlohmann::json& value, const std::string& key) {
  if (value.is_null() || key.empty()) return;
  OLConfigureCache& cache = sharedInstance();
  std::lock_guard lock(cache.memoryMutex_);
  cache.cachedDict_[key] = value;
}

void OLConfigureCache::incCounterForKey(const std::string& key) {
  // The lock spans the read and the write, so two threads counting at once cannot both start from
  // the same number. storedInteger and setObject do not take this mutex, which is why they can be
  // called under it.
  std::lock_guard lock(sharedInstance().countersMutex_);
  setObject(saturatingAdd(storedInteger(key).value_or(0), 1), key);
}

void OLConfigureCache::accumulateCount(std::int64_t n, const std::string& key) {
  std::lock_guard lock(sharedInstance().countersMutex_);
  setObject(saturatingAdd(storedInteger(key).value_or(0), n), key);
}

void OLConfigureCache::resetCounterWithKey(const std::string& key) {
  std::lock_guard lock(sharedInstance().countersMutex_);
  setObject(0, key);
}

// A missing counter counts as 1 here, not 0 as in incCounterForKey: the first call returns 1 and
// stores 2, the second returns 2 and stores 3.
std::int64_t OLConfigureCache::counterThenIncWithKey(const std::string& key) {
  std::lock_guard lock(sharedInstance().countersMutex_);
  const std::int64_t counter = storedInteger(key).value_or(1);
  setObject(saturatingAdd(counter, 1), key);
  return counter;
}

// Stores the record {key: value} as Base64 of its JSON text. An item holds one record, so saving a
// second key under the same item name drops the first.
void OLConfigureCache::keyChainSave(const nlohmann::json& value, const std::string& key, const std::string& item) {
  // The kind is tested before get_ref, which throws when the value is not a string.
  const bool emptyValue = value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
  if (emptyValue || key.empty() || item.empty()) return;
  foundation::Result<std::string> text = foundation::JSONSerialization::dataWithJSONObject(
      nlohmann::json{{key, value}}, foundation::JSONWritingOptions::prettyPrinted);
  // Returning here, before anything is deleted, keeps the earlier item when the value cannot be
  // written as JSON.
  if (!text) return;
  replaceKeychainItem(item, OLUtils::encodeBase64(text.value()));
}

// Undoes keyChainSave step by step; a missing item, bad Base64, bad JSON or a record without the
// key each end in nothing.
std::optional<nlohmann::json> OLConfigureCache::keyChainLoad(const std::string& key, const std::string& item) {
  if (key.empty() || item.empty()) return std::nullopt;
  std::optional<std::string> data = keychainData(item);
  std::optional<std::string> text = data ? OLUtils::decodeBase64(*data) : std::nullopt;
  std::optional<nlohmann::json> record = text ? OLUtils::JSONValue(*text) : std::nullopt;
  if (!record || !record->is_object() || !record->contains(key)) return std::nullopt;
  return record->at(key);
}

// Keeps an archive under the key's own name, without the JSON record of keyChainSave, so such
// items are read back with objectForKey and not with keyChainLoad.
void OLConfigureCache::setSaveObject(const nlohmann::json& object, const std::string& key) {
  if (object.is_null() || key.empty()) return;
  replaceKeychainItem(key, foundation::archivedData(object));
}

std::optional<nlohmann::json> OLConfigureCache::objectForKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  std::optional<std::string> data = keychainData(key);
  if (!data) return std::nullopt;
  return foundation::unarchivedObject(*data);
}

// The data is left empty for replaceKeychainItem to fill. The accessibility lets the item be read
// once the device has been unlocked after a restart, even when it is locked again.
security::KeychainItem OLConfigureCache::getKeychainQuery(const std::string& name) {
  return security::KeychainItem{name, name, security::Accessibility::afterFirstUnlock, {}};
}

}  // namespace olcommon
