#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Notivo/OLHashArray.h"

namespace dispatch {
class Queue;
}

namespace notivo {

// Keys of the settings cache that hold the push library's persistent state.
inline constexpr const char* kOldDeviceTokenKey = "kNotivoUserDefaultKeyForOldDeviceToken";
inline constexpr const char* kNotificationStateKey = "kNotivoUserDefaultKeyForNotificationState";
inline constexpr const char* kReportPolicyKey = "olmsg_report_policy";
inline constexpr const char* kTagPolicyKey = "olmsg_tag_policy";
inline constexpr const char* kRegisterDateKey = "kNotivoUserDefaultKeyForLatestDate";
inline constexpr const char* kLaunchDateKey = "kNotivoUserDefaultKeyForLatestLaunchDate";
inline constexpr const char* kMessagesKey = "kNotivoUserDefaultKeyForMsgs";
inline constexpr const char* kLocationDateKey = "kNotivoUserDefaultKeyForLatestLocDate";

// The push library's persistent state in the settings cache: the raw device token (under the key
// the core reads for its envelope header) and the one it replaced, the notification switch state,
// the report and tag policies, the days of the last register and launch reports
// ("yyyy-MM-dd"), and an archived message cache. Raw tokens are data values. Any thread: the
// policies and the message cache are guarded here, the rest is the cache's.
class OLPCoreData {
 public:
  // Reads the policies and the message cache once.
  OLPCoreData();
  static OLPCoreData& sharedInstance();
  static std::weak_ptr<OLPCoreData> shared();

  // Nothing for none; otherwise the raw bytes.
  void setToken(const std::optional<std::string>& raw);
  std::optional<std::string> token() const;
  void clearToken();
  void setOldToken(const std::optional<std::string>& raw);
  std::optional<std::string> oldToken() const;
  void clearOldToken();
  // Only non-empty texts are kept.
  void setNotificationstate(const nlohmann::json& state);
  std::optional<std::string> notificationstate() const;

  // A new value is kept and written as decimal text; the value in memory writes nothing.
  void setReportPolicy(std::int64_t policy);
  std::int64_t reportPolicy() const;
  void setTagPolicy(std::int64_t policy);
  std::int64_t tagPolicy() const;

  bool registerDailySended() const;
  bool launchDailySended() const;
  void updateRegisterSendedDate();
  void updateLaunchSendedDate();
  void clearRegisterSendedDate();
  void clearLaunchSendedDate();

  void clearCacheMsgs();
  void clearAllData();
  // The cached messages, last first, as click records with action type 1.
  nlohmann::json cacheMsgsArrayExceptMsgId(const std::string& msgId) const;
  OLHashArray msgCache() const;
  void setMsgCache(OLHashArray cache);
  const std::shared_ptr<dispatch::Queue>& msgCacheQueue() const { return msgCacheQueue_; }

 private:
  mutable std::mutex mutex_;
  std::int64_t reportPolicy_ = 0;  // guarded by mutex_
  std::int64_t tagPolicy_ = 0;     // guarded by mutex_
  OLHashArray msgCache_;           // guarded by mutex_
  const std::shared_ptr<dispatch::Queue> msgCacheQueue_;
};

}  // namespace notivo
