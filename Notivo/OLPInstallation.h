#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace notivo {

// The zero-token placeholder: 64 zeros, sent for a missing device token.
inline constexpr const char* kZeroDeviceToken = "0000000000000000000000000000000000000000000000000000000000000000";

// What the push library knows of this installation in memory: the app key, the channel, the
// device token and the one it replaced (as 64 hex digits), and the badge-clear and foreground-alert
// switches; and the device header every push service request carries. Any thread.
class OLPInstallation {
 public:
  OLPInstallation() = default;
  static OLPInstallation& currentInstallation();

  std::string appKey() const;
  void setAppKey(std::string appKey);
  std::string channel() const;
  // Its own token when it has one; else, while a raw token is stored, the core's reading of it or
  // the placeholder; else nothing.
  std::optional<std::string> deviceToken() const;
  std::optional<std::string> oldDeviceToken() const;
  bool badgeClear() const;
  void setBadgeClear(bool clear);
  bool autoAlert() const;
  void setAutoAlert(bool alert);
  std::string halvexid() const;

  // The token string of raw bytes (OLPTools::tokenStringWithData); nothing for shorter ones.
  void setDeviceTokenData(const std::optional<std::string>& raw);
  // Forgets the token here and in the stored state.
  void clearDeviceTokenData();
  void setOldDeviceTokenData(const std::optional<std::string>& raw);
  void clearOldDeviceTokenData();
  static std::optional<std::string> deviceTokenForData(const std::optional<std::string>& raw);

  // The device header with "req_time" now (seconds since 1970, as text).
  nlohmann::json headerDictionary() const;
  // The device header; "req_time" only with a time, as the text "%@" makes of it.
  nlohmann::json headerDictionaryWithTs(const std::optional<double>& ts) const;
  // {"p_sdk_v", "push_switch"}.
  nlohmann::json ComponseHeaderDictionaryWithTs(const std::optional<double>& ts) const;

 private:
  mutable std::mutex mutex_;
  std::string appKey_;                         // guarded by mutex_
  std::optional<std::string> deviceToken_;     // guarded by mutex_
  std::optional<std::string> oldDeviceToken_;  // guarded by mutex_
  bool badgeClear_ = true;                     // guarded by mutex_
  bool autoAlert_ = true;                      // guarded by mutex_
};

}  // namespace notivo
