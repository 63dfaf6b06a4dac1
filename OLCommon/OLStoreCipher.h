#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace olcommon {

// The key of the encrypted columns of the library's SQLite stores ("uc.db", "ua.db"). It is
// derived, each time it is needed, from a device value: "olDBKey" of the settings cache, or the
// OpenUDID while that is empty. A value under 9 characters gives no key: then nothing is encrypted
// or decrypted. Column values are AES-128-CBC ciphertext in Base64. Any thread.
class OLStoreCipher {
 public:
  // The cipher of the current device value; nothing without key material.
  static std::optional<OLStoreCipher> current();
  // The cipher of a device value read elsewhere (a device tool reading a store); nothing without
  // key material.
  static std::optional<OLStoreCipher> forDeviceValue(std::string_view deviceValue);
  // The 16 key characters: the 8 from the second character on, each digit d as (10 - d) mod 10,
  // then the same 8 reversed. Nothing for a value under 9 characters.
  static std::optional<std::string> columnKey(std::string_view deviceValue);

  // Checks at a store's open that the stored key still reads the check word "olAESMsg". When it
  // does not (the key changed, or there was none), `clearRows` runs, then the OpenUDID becomes
  // "olDBKey" and the check word is stored anew under it.
  static void checkStoredKey(const std::function<void()>& clearRows);

  // Base64 of the ciphertext; nothing when encryption fails.
  std::optional<std::string> encrypt(std::string_view text) const;
  // The plain text; empty for empty input or anything that does not decrypt to text.
  std::string decrypt(std::string_view base64) const;
  // The 16 key characters.
  const std::string& key() const { return key_; }

 private:
  explicit OLStoreCipher(std::string key) : key_(std::move(key)) {}

  std::string key_;
};

}  // namespace olcommon
