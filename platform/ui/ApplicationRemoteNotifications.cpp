// The application's remote-notification calls: registration and its answer, the old calls of
// iOS 7 to 9, the icon badge, and the delivery of tokens, errors and payloads to the delegate.

#include <memory>
#include <atomic>

#include "platform/UserNotifications/NotificationState.h"
#include "platform/UserNotifications/UNUserNotificationCenter.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegateClass.h"

namespace ui {
namespace {

using usernotifications::NotificationState;

// A value outside the three enumerators also comes out as "failed", because failed itself only
// breaks out to the last return.
const char* fetchResultName(BackgroundFetchResult result) {
  switch (result) {
    case BackgroundFetchResult::newData:
      return "newData";
    case BackgroundFetchResult::noData:
      return "noData";
    case BackgroundFetchResult::failed:
      break;
  }
  return "failed";
}

// The system's completion handler for one delivery: the first result is recorded and passed on,
// a later one is an error.
std::function<void(BackgroundFetchResult)> recordedCompletion(std::function<void(BackgroundFetchResult)> passOn) {
  // The flag is on the heap because std::function copies its closure: every copy handed to a
  // delegate must see the same flag, or each copy could complete once.
  auto called = std::make_shared<std::atomic<bool>>(false);
  return [called, passOn = std::move(passOn)](BackgroundFetchResult result) {
    // exchange reads and sets in one atomic step, so of two threads completing at the same time
    // exactly one sees false and goes on.
    if (called->exchange(true)) {
      foundation::logLine(std::string("error: a remote notification's completion handler was called again (") +
                          fetchResultName(result) + "); the call is ignored");
      return;
    }
    // The result is recorded before it is passed on, so the record exists even when passOn is
    // empty.
    device::Device::current().record("fetch-completion", {{"result", fetchResultName(result)}});
    if (passOn) passOn(result);
  };
}

// The registration's answer, after the centre's queue, on the main queue.
void answerRegistration(const NotificationState& state) {
  // The two values are copied out because the blocks below run later, when the state behind the
  // reference may be gone.
  const std::optional<std::string> error = state.registrationError;
  const std::string token = state.deviceToken;
  usernotifications::UNUserNotificationCenter::currentNotificationCenter().queue()->async([error, token] {
    dispatch::Queue::main()->async([error, token] {
      Application& application = Application::shared();
      // An error wins over a token: a state that holds both, say a token from an earlier
      // registration, is answered as a failure.
      if (error) {
        application.failToRegisterForRemoteNotifications(*error);
      } else {
        // The token is kept as a string of raw bytes and goes out byte for byte, with no hex or
        // other text form in between.
        application.deliverDeviceToken(std::vector<uint8_t>(token.begin(), token.end()));
      }
    });
  });
}

void recordRequest(const char* kind, nlohmann::json details = nlohmann::json::object()) {
  device::Device::current().record(kind, std::move(details));
}

}  // namespace

// The state that comes back from the update decides the answer. A token is asked for only when no
// registrationError is set, but registered becomes true either way.
void Application::registerForRemoteNotifications() {
  recordRequest("registerForRemoteNotifications");
  answerRegistration(NotificationState::update(device::Device::current(), [](NotificationState& state) {
    state.registered = true;
    if (!state.registrationError) usernotifications::deviceTokenMadeOnce(state);
  }));
}

// Only the flag is cleared. A token or an error already in the state stays there, and the delegate
// is not told.
void Application::unregisterForRemoteNotifications() {
  recordRequest("unregisterForRemoteNotifications");
  NotificationState::update(device::Device::current(), [](NotificationState& state) { state.registered = false; });
}

bool Application::isRegisteredForRemoteNotifications() const {
  return NotificationState::read(device::Device::current()).registered;
}

void Application::registerUserNotificationSettings(const UIUserNotificationSettings& settings) {
  recordRequest("registerUserNotificationSettings", {{"types", settings.types}});
  NotificationState::update(device::Device::current(), [&](NotificationState& state) {
    usernotifications::answerAuthorization(state, settings.types);
  });
}

UIUserNotificationSettings Application::currentUserNotificationSettings() const {
  return {NotificationState::read(device::Device::current()).enabledKinds(), {}};
}

// Does the work of registerUserNotificationSettings and registerForRemoteNotifications in a single
// update, so the delegate gets one answer for both.
void Application::registerForRemoteNotificationTypes(unsigned types) {
  recordRequest("registerForRemoteNotificationTypes", {{"types", types}});
  answerRegistration(NotificationState::update(device::Device::current(), [&](NotificationState& state) {
    usernotifications::answerAuthorization(state, types);
    state.registered = true;
    if (!state.registrationError) usernotifications::deviceTokenMadeOnce(state);
  }));
}

// Both facts come from one read, so they belong to the same state. Without a registration the
// answer is 0, even when kinds are enabled.
unsigned Application::enabledRemoteNotificationTypes() const {
  const NotificationState state = NotificationState::read(device::Device::current());
  return state.registered ? state.enabledKinds() : 0;
}

std::int64_t Application::applicationIconBadgeNumber() const {
  return NotificationState::read(device::Device::current()).badge;
}

void Application::setApplicationIconBadgeNumber(std::int64_t number) {
  NotificationState::update(device::Device::current(), [&](NotificationState& state) { state.badge = number; });
}

// The delegate is tried first by selector. When sendToDelegate returns true the C++ method is
// skipped, so the delegate hears of one token once. failToRegisterForRemoteNotifications follows
// the same order.
void Application::deliverDeviceToken(const std::vector<uint8_t>& deviceToken) {
  if (!delegate_) return;
  // Built from iterators rather than from a C string, so a zero byte inside the token does not cut
  // it short.
  const std::string bytes(deviceToken.begin(), deviceToken.end());
  if (sendToDelegate(kDidRegisterForRemoteNotificationsSelector, {runtimeObject(), objc::Value::data(bytes)})) return;
  delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, deviceToken);
}

void Application::failToRegisterForRemoteNotifications(const std::string& error) {
  if (!delegate_) return;
  if (sendToDelegate(kDidFailToRegisterForRemoteNotificationsSelector, {runtimeObject(), error})) return;
  delegate_->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

// Must come before anything that copies the payload, since copying JSON recurses once per level
// and a deep one could exhaust the stack.
bool Application::isDeliverable(const nlohmann::json& userInfo) {
  if (foundation::JSONSerialization::isWithinMaxDepth(userInfo)) return true;
  foundation::logLine("remote notification refused: " +
                      foundation::JSONSerialization::tooDeepError().localizedDescription);
  return false;
}

void Application::deliverRemoteNotification(const nlohmann::json& userInfo,
                                            const std::function<void(BackgroundFetchResult)>& completionHandler) {
  // With no delegate or a refused payload the method ends here, and completionHandler is not
  // called.
  if (!delegate_ || !isDeliverable(userInfo)) return;
  // The three ways of delivery below share this wrapper, so whichever one answers, the result is
  // recorded and passed on at most once.
  const std::function<void(BackgroundFetchResult)> completion = recordedCompletion(completionHandler);
  if (sendToDelegate(kDidReceiveRemoteNotificationWithCompletionSelector,
                     {runtimeObject(), userInfo, fetchCompletionBlock(completion)})) {
    return;
  }
  // This selector carries no completion block, so the delegate cannot report a result and noData
  // is reported for it once it returns.
  if (sendToDelegate(kDidReceiveRemoteNotificationSelector, {runtimeObject(), userInfo})) {
    completion(BackgroundFetchResult::noData);
    return;
  }
  delegate_->didReceiveRemoteNotification(*this, userInfo, completion);
}

}  // namespace ui
