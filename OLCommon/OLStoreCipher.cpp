/*
 * Derives an AES key from the device value and seals or opens column text with it. A known check
 * word, stored encrypted beside the device value, shows whether the present key is still the one
 * the rows were written with. Reading fails softly to an empty string, while writing reports
 * failure as nothing, so that a caller does not store unencrypted text by mistake.
 */
#include "OLCommon/OLStoreCipher.h"

#include <algorithm>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/foundation/Utf8.h"

namespace olcommon {
namespace {

constexpr const char* kDeviceValueKey = "olDBKey";
constexpr const char* kCheckWordKey = "olAESMsg";
constexpr std::string_view kCheckWord = "ostrel+";
// One skipped character plus the eight that make up half a key.
constexpr std::size_t kMinimumValueLength = 9;
constexpr std::size_t kKeyHalfLength = 8;

std::string storedDeviceValue() { return OLConfigureCache::textWithKey(kDeviceValueKey).value_or(""); }

std::string deviceValue() {
  std::string stored = storedDeviceValue();
  return stored.empty() ? OLUtils::openUDIDString() : stored;
}

}  // namespace

std::optional<std::string> OLStoreCipher::columnKey(std::string_view value) {
  if (value.size() < kMinimumValueLength) return std::nullopt;
  std::string half(value.substr(1, kKeyHalfLength));
  for (char& c : half) {
    // The digit 3 becomes 7; the modulo matters for 0, where 10 - 0 would otherwise leave the
    // digits.
    if (c >= '0' && c <= '9') c = static_cast<char>('0' + (10 - (c - '0')) % 10);
  }
  std::string key = half;
  key.append(half.rbegin(), half.rend());
  return key;
}

std::optional<OLStoreCipher> OLStoreCipher::current() { return forDeviceValue(deviceValue()); }

std::optional<OLStoreCipher> OLStoreCipher::forDeviceValue(std::string_view value) {
  std::optional<std::string> key = columnKey(value);
  if (!key) return std::nullopt;
  return OLStoreCipher(std::move(*key));
}

void OLStoreCipher::checkStoredKey(const std::function<void()>& clearRows) {
  const std::optional<OLStoreCipher> cipher = current();
  const std::string checkWord =
      cipher ? cipher->decrypt(OLConfigureCache::textWithKey(kCheckWordKey).value_or("")) : std::string();
  const bool hasDeviceValue = !storedDeviceValue().empty();
  if (hasDeviceValue && checkWord == kCheckWord) return;
  // Rows stay when no device value is stored but the word decrypts: the OpenUDID opened it, and
  // that same value is stored next, so the key does not change.
  if (hasDeviceValue || checkWord.empty()) clearRows();
  OLConfigureCache::setObject(OLUtils::openUDIDString(), kDeviceValueKey);
  // Derived again because the cipher above may come from the device value just replaced.
  const std::optional<OLStoreCipher> renewed = current();
  std::optional<std::string> encrypted = renewed ? renewed->encrypt(kCheckWord) : std::nullopt;
  if (encrypted) {
    OLConfigureCache::setObject(*encrypted, kCheckWordKey);
  } else {
    // A word left from the former key would not match the new one.
    OLConfigureCache::removeObjectForKey(kCheckWordKey);
  }
}

std::optional<std::string> OLStoreCipher::encrypt(std::string_view text) const {
  std::optional<std::string> sealed = OLUtils::AES128EncryptData(text, key_);
  if (!sealed) return std::nullopt;
  return OLUtils::encodeBase64(*sealed);
}

std::string OLStoreCipher::decrypt(std::string_view base64) const {
  if (base64.empty()) return {};
  std::optional<std::string> sealed = OLUtils::decodeBase64(base64);
  if (!sealed) return {};
  std::optional<std::string> text = OLUtils::AES128DecryptData(*sealed, key_);
  // Decrypting with a wrong key can still yield bytes, so they must also be valid UTF-8.
  if (!text || !foundation::isValidUtf8(*text)) return {};
  return std::move(*text);
}

}  // namespace olcommon
