#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/UserNotifications/NotificationState.h"
#include "platform/foundation/Error.h"

namespace dispatch {
class Queue;
}

namespace usernotifications {

enum class UNAuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2 };
// One kind's setting: 0 not supported (nothing decided yet), 1 disabled, 2 enabled.
enum class UNNotificationSetting { notSupported = 0, disabled = 1, enabled = 2 };

struct UNNotificationSettings {
  UNAuthorizationStatus authorizationStatus = UNAuthorizationStatus::notDetermined;
  UNNotificationSetting alertSetting = UNNotificationSetting::notSupported;
  UNNotificationSetting badgeSetting = UNNotificationSetting::notSupported;
  UNNotificationSetting soundSetting = UNNotificationSetting::notSupported;
};

struct UNNotification {
  std::string requestIdentifier;
  std::string body;
  nlohmann::json userInfo;
};

using AuthorizationHandler = std::function<void(bool granted, std::optional<foundation::Error> error)>;

// The device's notification centre for the app, over the device's stored notification state
// (NotificationState.h). Every answer comes on one serial queue of the centre, in the order asked;
// the device token of a registration passes the same queue before it reaches the main queue
// (ui::Application). The authorisation prompt is answered at once from the stored answer; nothing
// is drawn. Any thread.
//
//   usernotifications::UNUserNotificationCenter::currentNotificationCenter().getNotificationSettings(
//       [](const usernotifications::UNNotificationSettings& settings) { ... });
class UNUserNotificationCenter {
 public:
  // The centre of the current device, made on first use.
  static UNUserNotificationCenter& currentNotificationCenter();

  // Options are kind bits (badge 1, sound 2, alert 4).
  void requestAuthorizationWithOptions(unsigned options, AuthorizationHandler completionHandler);
  void getNotificationSettingsWithCompletionHandler(std::function<void(const UNNotificationSettings&)> completionHandler);
  void setNotificationCategories(std::set<std::string> categories);
  void getNotificationCategoriesWithCompletionHandler(std::function<void(const std::set<std::string>&)> completionHandler);
  void getDeliveredNotificationsWithCompletionHandler(
      std::function<void(const std::vector<UNNotification>&)> completionHandler);
  // Identifiers that are not delivered are passed over.
  void removeDeliveredNotificationsWithIdentifiers(std::vector<std::string> identifiers);

  // The queue the answers come on.
  const std::shared_ptr<dispatch::Queue>& queue() const { return queue_; }

  explicit UNUserNotificationCenter(std::weak_ptr<device::Device> device);

 private:
  // Runs `work` on the queue with the device, unless the device is gone.
  void answer(std::function<void(device::Device&)> work);

  const std::weak_ptr<device::Device> device_;
  const std::shared_ptr<dispatch::Queue> queue_;
  const std::shared_ptr<std::set<std::string>> categories_ = std::make_shared<std::set<std::string>>();  // on queue_ only
};

// The settings the state gives.
UNNotificationSettings settingsOf(const NotificationState& state);

}  // namespace usernotifications
