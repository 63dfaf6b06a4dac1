/*
 * Answers the app's notification requests asynchronously from the stored state. Requests are put
 * on the centre's serial queue, and completions run there with the state as it is at that moment,
 * so a request sees the effect of those queued before it. The device is held weakly: once it is
 * gone, work passed through answer is dropped and its completion is not called. Categories are
 * kept in memory only, in a set that is touched on the queue alone and needs no lock.
 */
#include "platform/UserNotifications/UNUserNotificationCenter.h"

#include <algorithm>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"

namespace usernotifications {
namespace {

constexpr const char* kQueueLabel = "com.apple.usernotifications.UNUserNotificationServiceConnection.call-out";

// Before a decision each kind is notSupported, and after a denial each is disabled whatever
// allowedKinds holds. When authorised with 5, alert (4) and badge (1) are enabled and sound (2) is
// disabled.
UNNotificationSetting settingOf(const NotificationState& state, unsigned kind) {
  switch (state.authorization) {
    case Authorization::notDetermined:
      return UNNotificationSetting::notSupported;
    case Authorization::denied:
      return UNNotificationSetting::disabled;
    case Authorization::authorized:
      break;
  }
  return state.allowedKinds & kind ? UNNotificationSetting::enabled : UNNotificationSetting::disabled;
}

}  // namespace

UNNotificationSettings settingsOf(const NotificationState& state) {
  UNNotificationSettings settings;
  settings.authorizationStatus = state.authorization == Authorization::authorized ? UNAuthorizationStatus::authorized
                                 : state.authorization == Authorization::denied   ? UNAuthorizationStatus::denied
                                                                                  : UNAuthorizationStatus::notDetermined;
  settings.alertSetting = settingOf(state, kKindAlert);
  settings.badgeSetting = settingOf(state, kKindBadge);
  settings.soundSetting = settingOf(state, kKindSound);
  return settings;
}

UNUserNotificationCenter& UNUserNotificationCenter::currentNotificationCenter() {
  // One centre for the current device; a new device (a relaunch in a test) gets its own.
  static std::mutex mutex;
  // Weak, so that this static does not keep a device alive after its last user lets go.
  static std::weak_ptr<device::Device> owner;
  static std::shared_ptr<UNUserNotificationCenter> center;
  std::shared_ptr<device::Device> device = device::Device::currentShared();
  std::lock_guard lock(mutex);
  // An owner that is gone locks to null, which differs from a live current device, so a new centre
  // is made.
  if (!center || owner.lock() != device) {
    center = std::make_shared<UNUserNotificationCenter>(device);
    owner = device;
  }
  // The reference lasts until a call under another device replaces the centre, so callers should
  // ask again and not keep it.
  return *center;
}

UNUserNotificationCenter::UNUserNotificationCenter(std::weak_ptr<device::Device> device)
    : device_(std::move(device)), queue_(dispatch::Queue::serial(kQueueLabel)) {}

void UNUserNotificationCenter::answer(std::function<void(device::Device&)> work) {
  // The task takes copies and not `this`, so it can still run after the centre has been replaced.
  // Locking inside the task keeps the device alive until the work returns.
  queue_->async([device = device_, work = std::move(work)] {
    if (std::shared_ptr<device::Device> live = device.lock()) work(*live);
  });
}

void UNUserNotificationCenter::requestAuthorizationWithOptions(unsigned options, AuthorizationHandler completionHandler) {
  // Recorded at once on the caller's thread, before the answer is queued.
  if (std::shared_ptr<device::Device> device = device_.lock()) device->record("requestAuthorization", {{"options", options}});
  answer([options, completionHandler = std::move(completionHandler)](device::Device& device) {
    const NotificationState state =
        NotificationState::update(device, [&](NotificationState& s) { answerAuthorization(s, options); });
    // The state lock is released by now, so the handler may read or update the state itself. What
    // it gets is the standing decision: after an earlier denial, a new request reports false.
    if (completionHandler) completionHandler(state.authorization == Authorization::authorized, std::nullopt);
  });
}

void UNUserNotificationCenter::getNotificationSettingsWithCompletionHandler(
    std::function<void(const UNNotificationSettings&)> completionHandler) {
  answer([completionHandler = std::move(completionHandler)](device::Device& device) {
    if (completionHandler) completionHandler(settingsOf(NotificationState::read(device)));
  });
}

void UNUserNotificationCenter::setNotificationCategories(std::set<std::string> categories) {
  // The new set replaces the old one whole. The lambda is mutable because its captures would
  // otherwise be const and the move would become a copy.
  queue_->async([kept = categories_, categories = std::move(categories)]() mutable { *kept = std::move(categories); });
}

void UNUserNotificationCenter::getNotificationCategoriesWithCompletionHandler(
    std::function<void(const std::set<std::string>&)> completionHandler) {
  queue_->async([kept = categories_, completionHandler = std::move(completionHandler)] {
    // The handler gets the kept set itself and not a copy; a later call may replace its contents,
    // so the handler must copy what it wants to keep.
    if (completionHandler) completionHandler(*kept);
  });
}

void UNUserNotificationCenter::getDeliveredNotificationsWithCompletionHandler(
    std::function<void(const std::vector<UNNotification>&)> completionHandler) {
  answer([completionHandler = std::move(completionHandler)](device::Device& device) {
    std::vector<UNNotification> delivered;
    // Looping over a member of the returned state keeps that whole temporary alive until the loop
    // ends.
    for (const DeliveredNotification& entry : NotificationState::read(device).delivered) {
      delivered.push_back({entry.identifier, entry.text, entry.userInfo});
    }
    if (completionHandler) completionHandler(delivered);
  });
}

void UNUserNotificationCenter::removeDeliveredNotificationsWithIdentifiers(std::vector<std::string> identifiers) {
  answer([identifiers = std::move(identifiers)](device::Device& device) {
    NotificationState::update(device, [&](NotificationState& state) {
      // Entries sharing a listed identifier all go, and the rest keep their order.
      std::erase_if(state.delivered, [&](const DeliveredNotification& entry) {
        return std::find(identifiers.begin(), identifiers.end(), entry.identifier) != identifiers.end();
      });
    });
  });
}

}  // namespace usernotifications
