#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {
class Device;
}

namespace security {

// The platform's status codes.
using OSStatus = std::int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecIO = -36;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;

// When an item may be read; kept with the item and shown by the device tool.
enum class Accessibility {
  whenUnlocked,
  afterFirstUnlock,
  always,
  whenPasscodeSetThisDeviceOnly,
  whenUnlockedThisDeviceOnly,
  afterFirstUnlockThisDeviceOnly,
  alwaysThisDeviceOnly,
};
const char* accessibilityName(Accessibility accessibility);
std::optional<Accessibility> accessibilityNamed(std::string_view name);

// A generic-password item; service and account together name it.
struct KeychainItem {
  std::string service;
  std::string account;
  Accessibility accessibility = Accessibility::whenUnlocked;
  std::string data;

  friend bool operator==(const KeychainItem&, const KeychainItem&) = default;
};

// The generic-password items an operation concerns: all of them, or those of one service and/or
// one account.
struct KeychainQuery {
  std::optional<std::string> service;
  std::optional<std::string> account;
};

struct KeychainChanges {
  std::optional<Accessibility> accessibility;
  std::optional<std::string> data;
};

struct KeychainMatch {
  OSStatus status = errSecItemNotFound;
  std::vector<KeychainItem> items;  // in the order they were added
};

// The device's keychain: one file in the data root, outside the app's sandbox, so its items
// outlive the app's removal. Each operation reads the file and writes it back atomically, owner
// read and write only (0600); a write that fails answers errSecIO and leaves the old file. A file
// that is not a keychain reads as empty, and a stored item with text that is not valid UTF-8 as
// absent (the next write leaves it out), each after one line on standard error. Any thread.
class Keychain {
 public:
  explicit Keychain(const device::Device& device);

  // errSecDuplicateItem when an item of that service and account exists; errSecParam, with a log
  // line, when either is not valid UTF-8.
  OSStatus add(const KeychainItem& item);
  KeychainMatch copyMatching(const KeychainQuery& query) const;
  // errSecItemNotFound when nothing matches.
  OSStatus update(const KeychainQuery& query, const KeychainChanges& changes);
  OSStatus deleteItems(const KeychainQuery& query);

  const std::filesystem::path& file() const { return file_; }

 private:
  const std::filesystem::path file_;
};

}  // namespace security
