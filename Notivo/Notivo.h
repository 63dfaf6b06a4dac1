#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Notivo/NotivoRegisterEntity.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/OLPushMessage.h"
#include "platform/foundation/Error.h"

namespace notivo {

using NotivoRegisterCompletion = std::function<void(bool granted, std::optional<foundation::Error> error)>;

// The push library's shared instance: it follows the application's active state (observers of
// becoming active, resigning active and terminating, on the main thread).
class NotivoInstance {
 public:
  NotivoInstance();
  ~NotivoInstance();
  NotivoInstance(const NotivoInstance&) = delete;
  NotivoInstance& operator=(const NotivoInstance&) = delete;

  // Becoming active: clears the badge (when switched on), hands the known token over again after
  // a resign, sends the core its start envelope (type 3) and reports the launch payload's click, or
  // an empty click without one.
  void startApp();
  // Resigning active or terminating: forgets the payload and the token's hand-over.
  void stopApp();

  bool tokenRegistering() const;
  bool todayLaunch() const;
  std::optional<OLPushMessage> curMessage() const;
  void setCurMessage(std::optional<OLPushMessage> message);
  std::optional<std::string> curToken() const;
  // Keeps a handed-over token; whether it is the stored one.
  void takeToken(const std::string& token);
  // Whether the message id differs from the last one reported, which it then becomes.
  bool takeClickMsgId(const std::string& msgId);

 private:
  mutable std::mutex mutex_;
  bool tokenRegistering_ = false;            // guarded by mutex_
  bool todayLaunch_ = true;                  // guarded by mutex_
  std::optional<OLPushMessage> curMessage_;  // guarded by mutex_
  std::optional<std::string> curToken_;      // guarded by mutex_
  std::string lastClickMsgId_;               // guarded by mutex_
  std::shared_ptr<void> observers_;
};

// The push library's public interface: started by class name from the core's start
// ("startWithAppkey:"), called by the app to register and to hand over the device token. Every
// operation runs on the caller's thread (the main thread) and never fails the caller; the service
// operations answer as OLPNetworkLogic says.
class Notivo {
 public:
  Notivo() = delete;

  static NotivoInstance& sharedInstance();
  static void startWithAppkey(const std::string& appKey);
  static void setLogEnabled(bool enabled);
  static void setLaunchOptions(const nlohmann::json& launchOptions);
  // Asks for badge always, and sound and alert as the entity's bits say (all three without an
  // entity or with types 0), then registers with the system.
  static void registerForRemoteNotificationsWithLaunchOptions(const nlohmann::json& launchOptions,
                                                              const std::optional<NotivoRegisterEntity>& entity,
                                                              NotivoRegisterCompletion completionHandler);
  // The authorisation options an entity asks for.
  static unsigned authorizationOptions(const std::optional<NotivoRegisterEntity>& entity);
  static void unregisterForRemoteNotifications();
  // Raw token bytes; nothing at a push start.
  static void registerDeviceToken(const std::optional<std::string>& deviceToken);
  static void didReceiveRemoteNotification(const nlohmann::json& userInfo);
  static void sendClickReportForRemoteNotification(const nlohmann::json& userInfo);
  static void setBadgeClear(bool clear);
  static void setAutoAlert(bool alert);

  static void getTags(OLPTagsResponse response);
  static void addTags(const nlohmann::json& tags, OLPTagResponse response);
  static void deleteTags(const nlohmann::json& tags, OLPTagResponse response);
  static void addWeightedTags(const nlohmann::json& tags, OLPTagResponse response);
  static void deleteWeightedTags(const nlohmann::json& names, OLPTagResponse response);
  static void getWeightedTags(OLPTagResponse response);
  static void addAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response);
  static void setAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response);
  static void removeAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response);
};

}  // namespace notivo
