// The push manager's class in the object runtime: the replacements it gives the app delegate's
// class, which run with the delegate as self, and "empty".

#include <atomic>
#include <memory>

#include "Notivo/Notivo.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/OLPUtils.h"
#include "Notivo/OLPushMessage.h"
#include "Notivo/internal/PushLog.h"
#include "platform/UserNotifications/UNUserNotificationCenter.h"
#include "platform/objc/Registry.h"
#include "platform/ui/ApplicationDelegateClass.h"

namespace notivo {
namespace {

constexpr std::int64_t kNewData = 0;  // the fetch result's raw value

// After the exchange this selector leads to the delegate's own implementation or to "empty", so
// performing it from a replacement does not come back to the replacement.
std::string originalOf(std::string_view selector) { return "ol_" + std::string(selector); }

// arguments[0] is the application and arguments[1] the token; a call with fewer arguments
// registers nullopt. The arguments go on unchanged to the app's own method.
objc::Value didRegister(objc::Object& self, const objc::Arguments& arguments) {
  Notivo::registerDeviceToken(arguments.size() > 1 ? arguments[1].dataBytes() : std::nullopt);
  return self.perform(originalOf(ui::kDidRegisterForRemoteNotificationsSelector), arguments);
}

objc::Value didFail(objc::Object& self, const objc::Arguments& arguments) {
  internal::logPush(olcommon::kLogFlagError, "push_notivo_error4",
                    arguments.size() > 1 ? arguments[1].text().value_or("") : std::string());
  return self.perform(originalOf(ui::kDidFailToRegisterForRemoteNotificationsSelector), arguments);
}

// The completion handler once: calls after the first are ignored.
objc::Value completingOnce(const objc::Value& handler) {
  // A value that is no block gives an empty value, which is why didReceive() tests block() again
  // before calling.
  const objc::Block* block = handler.block();
  if (!block) return {};
  // The flag is shared, since each copy of the returned block must see the same one. exchange()
  // reads and sets it in one step, so of two simultaneous calls one gets through.
  auto called = std::make_shared<std::atomic<bool>>(false);
  return objc::Block([block = *block, called](const objc::Arguments& arguments) -> objc::Value {
    if (called->exchange(true)) return {};
    return block(arguments);
  });
}

// Withdraws the delivered notification the recall names, reporting whether it was there.
void recall(const std::string& identifier, std::uint64_t ts) {
  auto& center = usernotifications::UNUserNotificationCenter::currentNotificationCenter();
  // The handler holds copies of the identifier and the time, because it may run after recall() has
  // returned.
  center.getDeliveredNotificationsWithCompletionHandler(
      [identifier, ts](const std::vector<usernotifications::UNNotification>& delivered) {
        for (const usernotifications::UNNotification& notification : delivered) {
          if (notification.requestIdentifier != identifier) continue;
          usernotifications::UNUserNotificationCenter::currentNotificationCenter()
              .removeDeliveredNotificationsWithIdentifiers({identifier});
          // Returning here keeps the report below from being sent as well: with n1 delivered, a
          // recall of n1 reports action 4, while a recall of an absent n9 falls out of the loop
          // and reports 5.
          return OLPNetworkLogic::sendClickMsgId(identifier, kClickActionRecalled, ts);
        }
        OLPNetworkLogic::sendClickMsgId(identifier, kClickActionRecallMissed, ts);
      });
}

// The handler is wrapped, the receipt reported, a recall started, and last the delegate's own
// method runs, whether there was a recall or not.
objc::Value didReceive(objc::Object& self, const objc::Arguments& arguments) {
  const nlohmann::json payload = arguments.size() > 1 ? arguments[1].plist() : nlohmann::json();
  objc::Arguments forwarded = arguments;
  // The wrapped handler takes the original's place in the copy, so the completion made below and
  // the one made by the delegate share one flag.
  if (forwarded.size() > 2) forwarded[2] = completingOnce(forwarded[2]);
  const OLPushMessage message = OLPushMessage::initWithPushDictionary(payload);
  // A payload without a message id is not reported as received, but a recall in it is still
  // carried out.
  if (message.isFromOstrel()) OLPNetworkLogic::sendClickMsgId(message.msgId(), kClickActionReceived, message.ts());
  if (payload.is_object() && payload.contains("aps")) {
    const nlohmann::json aps = OLPUtils::getDictionaryFromDictionary(payload, "aps");
    const std::string target = OLPUtils::getStringFromDictionary(aps, "recall");
    if (aps.contains("recall") && !target.empty()) {
      // Completes before the delivered notifications are looked up; a later completion by the
      // delegate's method is then ignored.
      if (forwarded.size() > 2 && forwarded[2].block()) (*forwarded[2].block())({kNewData});
      recall(target, message.ts());
    }
  } else {
    olcommon::sdk_debug_log("aps not exist");
  }
  return self.perform(originalOf(ui::kDidReceiveRemoteNotificationWithCompletionSelector), forwarded);
}

// In the type strings v is a void return, @ an object, : the selector and @? a block. "empty"
// declares self and the selector alone, so the exchange installs it with the replacement's types
// instead.
const objc::ClassRegistrar kOLPushManagerClass(
    objc::Class("OLPushManager")
        .instanceMethod(originalOf(ui::kDidRegisterForRemoteNotificationsSelector), "v@:@@", didRegister)
        .instanceMethod(originalOf(ui::kDidFailToRegisterForRemoteNotificationsSelector), "v@:@@", didFail)
        .instanceMethod(originalOf(ui::kDidReceiveRemoteNotificationWithCompletionSelector), "v@:@@@?", didReceive)
        .instanceMethod("empty", "v@:", [](objc::Object&, const objc::Arguments&) -> objc::Value { return {}; }));

}  // namespace
}  // namespace notivo
