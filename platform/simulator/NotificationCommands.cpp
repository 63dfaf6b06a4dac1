// Notifications on the device: the permission answer, the registration, the device token, the
// icon badge and the delivered notifications; and remote notifications sent to the app.

#include <optional>
#include <string>

#include "platform/UserNotifications/NotificationState.h"
#include "platform/device/Device.h"
#include "platform/foundation/UUID.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Application.h"

namespace simulator::internal {
namespace {

using usernotifications::NotificationState;

// Acts on the app's notifications from the device's side: the permission answer, the token or
// registration error, and remote payloads. The lasting state is a NotificationState kept on the
// device; status reads it, and the commands change it inside NotificationState::update. Where the
// app is also told, the state is changed first, so the app finds it up to date when the call
// arrives. For notify, present settles what the system keeps and receiver names the app's state,
// both before the payload is delivered.
constexpr const char* kErrorHeld = "; every registration fails with it until notifications token";

std::string hexOf(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // The bytes are taken as unsigned, since a negative char would shift to a negative index. Byte
  // 0xAB is 171: 171 >> 4 is 10, giving "a", and 171 & 15 is 11, giving "b".
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// The token's bytes, when the device would hand out such a token.
std::string checkedToken(const std::string& hex) {
  // Worked out before any test because both errors below quote it.
  const std::string needed = std::to_string(usernotifications::kDeviceTokenBytes) + " bytes, " +
                             std::to_string(2 * usernotifications::kDeviceTokenBytes) + " hex digits";
  std::optional<std::string> bytes = bytesFromHex(hex);
  // Text that is not hex and hex of the wrong length get separate messages; the second tells how
  // many bytes were given.
  if (!bytes) {
    throw CommandError("notifications token takes the token as hex digits (" + needed + "), not '" + hex + "'");
  }
  if (!usernotifications::isDeviceToken(*bytes)) {
    throw CommandError("the device hands out no token of " + std::to_string(bytes->size()) +
                       (bytes->size() == 1 ? " byte" : " bytes") + ": a device token has " + needed);
  }
  return *bytes;
}

std::string status() {
  // One snapshot serves the whole text, so its lines agree with each other.
  const NotificationState state = NotificationState::read(device::Device::current());
  std::string text = "authorization " + usernotifications::authorizationName(state.authorization);
  for (const auto& [kind, name] : {std::pair{usernotifications::kKindAlert, "alert"},
                                   std::pair{usernotifications::kKindBadge, "badge"},
                                   std::pair{usernotifications::kKindSound, "sound"}}) {
    // The enabled kinds are bits in one value. When none is set, the line ends after the
    // authorization name.
    if (state.enabledKinds() & kind) text += std::string(" ") + name;
  }
  text += "\nregistered " + std::string(state.registered ? "yes" : "no");
  if (state.registrationError) text += "\nregistration error " + oneLine(*state.registrationError) + kErrorHeld;
  text += "\ntoken " + (state.deviceToken.empty() ? std::string("none") : hexOf(state.deviceToken));
  text += "\nbadge " + std::to_string(state.badge) + "\n";
  for (const usernotifications::DeliveredNotification& notification : state.delivered) {
    text += "delivered " + notification.identifier + " " + notification.text + "\n";
  }
  return text;
}

// The alert text of a payload's "aps", if it has one.
std::optional<std::string> alertText(const nlohmann::json& aps) {
  const auto alert = aps.find("alert");
  if (alert == aps.end()) return std::nullopt;
  if (alert->is_string()) return alert->get<std::string>();
  // An alert object without "body" yields the null default, which is no string, so {"title": "a"}
  // has no alert text. The is_object test comes first because value() throws on anything but an
  // object.
  if (alert->is_object() && alert->value("body", nlohmann::json()).is_string()) return (*alert)["body"].get<std::string>();
  return std::nullopt;
}

// What the system does with a payload before the app sees it, said as "kept as delivered \"hi\"; badge
// 2": while the app is not active, an alert is kept as delivered and the badge is set, as far as
// the person allowed them.
std::string present(const std::string& identifier, const nlohmann::json& payload) {
  // Returns before any state is touched, so an active app leaves both the delivered list and the
  // badge as they were. An inactive app does not stop here and is treated like one in the
  // background.
  if (ui::Application::shared().applicationState() == ui::ApplicationState::active) {
    return "not kept as delivered (the app is active)";
  }
  // A payload that is no object, or has no "aps", becomes null here and is turned away by the next
  // line.
  const nlohmann::json aps = payload.is_object() ? payload.value("aps", nlohmann::json()) : nlohmann::json();
  if (!aps.is_object()) return "not kept as delivered (no \"aps\")";
  // Stands unless an alert text is found in the update below, which writes to this variable by
  // reference.
  std::string said = "not kept as delivered (no \"aps\" alert)";
  NotificationState::update(device::Device::current(), [&](NotificationState& state) {
    if (const std::optional<std::string> text = alertText(aps)) {
      const bool allowed = state.enabledKinds() & usernotifications::kKindAlert;
      // The whole payload is kept beside the text, under the identifier that notify prints.
      if (allowed) state.delivered.push_back({identifier, *text, payload});
      said = allowed ? "kept as delivered " + oneLine(*text) : "not kept as delivered (alerts are not allowed)";
    }
    // A badge must be a JSON integer; 2.5 or "2" is passed over without a word in the answer.
    if (aps.contains("badge") && aps["badge"].is_number_integer()) {
      const bool allowed = state.enabledKinds() & usernotifications::kKindBadge;
      if (allowed) state.badge = aps["badge"].get<std::int64_t>();
      // Appended, not assigned, so the badge is reported after any outcome for the alert. With
      // badges allowed, {"aps": {"badge": 2}} gives: not kept as delivered (no "aps" alert); badge
      // 2.
      said += allowed ? "; badge " + std::to_string(state.badge) : "; badge not set (badges are not allowed)";
    }
  });
  return said;
}

// The app that a payload is handed to, as it stands.
std::string receiver() {
  switch (ui::Application::shared().applicationState()) {
    case ui::ApplicationState::active: return "the active app";
    case ui::ApplicationState::inactive: return "the inactive app";
    // Leaves the switch for the return below, which gives every path an answer.
    case ui::ApplicationState::background: break;
  }
  return "the app in the background";
}

// The words are the options: none, or "--id" and its value.
void checkIdOption(const Words& words) {
  // The option comes as a pair of words, so more than two means it was given again.
  if (words.size() > 2) throw CommandError("notify takes --id once");
  if (words.empty()) return;
  // An empty identifier is refused here, so the one idOption returns from the words has text in
  // it.
  if (words[1].empty()) throw CommandError("notify --id takes an identifier that is not empty");
  refuseInvalidUtf8(words[1], "notification identifier");
}

// Makes a new identifier at each call when none was given, so a caller must call it once and keep
// the result.
std::string idOption(const Words& words) { return words.empty() ? foundation::makeUUIDString() : words[1]; }

}  // namespace

CommandGroup notificationCommands() {
  return {
      {"notifications",
       {.usage = {{"notifications", "permission, registration and a held error, token, badge, delivered ones"}},
        .run = [](const Words&, const auto&) { return status(); }}},
      {"notifications allow",
       {.usage = {{"notifications allow", "the person allows notifications at the prompt, or in settings"}},
        .run = [](const Words&, const auto&) {
          // The answer is recorded inside the update, and status then reads the state afresh, so
          // the output shows the effect of the change.
          NotificationState::update(device::Device::current(),
                                    [](NotificationState& s) { usernotifications::setAnswer(s, true); });
          return status();
        }}},
      {"notifications deny",
       {.usage = {{"notifications deny", "the person refuses them"}},
        .run = [](const Words&, const auto&) {
          NotificationState::update(device::Device::current(),
                                    [](NotificationState& s) { usernotifications::setAnswer(s, false); });
          return status();
        }}},
      {"notifications token",
       {.usage = {{"notifications token HEX", "a new device token, handed to the running app"}},
        .arguments = 1, .needsApp = true, .check = [](const Words& a) { checkedToken(a[0]); },
        .run = [](const Words& a, const auto&) {
          // The check dropped its result, so the hex is decoded again to get the bytes.
          const std::string token = checkedToken(a[0]);
          NotificationState::update(device::Device::current(), [&](NotificationState& s) {
            s.deviceToken = token;
            // A new token ends a held registration error; both changes go into one update, so no
            // state is written with the new token and the old error.
            s.registrationError.reset();
          });
          ui::Application::shared().deliverDeviceToken(std::vector<uint8_t>(token.begin(), token.end()));
          return "token " + hexOf(token) + " handed to the app\n";
        }}},
      {"notifications fail",
       {.usage = {{"notifications fail TEXT", "a registration error, handed to the running app and held until a token"}},
        .arguments = 1, .needsApp = true,
        .check = [](const Words& a) { refuseInvalidUtf8(a[0], "registration error"); },
        .run = [](const Words& a, const auto&) {
          // The text is held as given; oneLine shapes just the printed copy. A token already
          // stored is left in place.
          NotificationState::update(device::Device::current(), [&](NotificationState& s) { s.registrationError = a[0]; });
          ui::Application::shared().failToRegisterForRemoteNotifications(a[0]);
          return "registration error " + oneLine(a[0]) + " handed to the app" + kErrorHeld + "\n";
        }}},
      {"notify",
       {.usage = {{"notify [--id ID] JSON", "delivers a remote-notification payload to the app"}},
        .takesJSON = true, .onlyObjects = true, .needsApp = true, .options = {"--id"}, .check = checkIdOption,
        .run = [](const Words& words, const nlohmann::json& payload) {
          // Fetched once, so the delivered notification and the printed line carry the same
          // identifier.
          const std::string identifier = idOption(words);
          const std::string kept = present(identifier, payload);
          // Read before the delivery, so the answer names the state the app was in when the
          // payload was handed over, whatever its handler does.
          const std::string handedTo = receiver();
          ui::Application::shared().deliverRemoteNotification(payload);
          return "notification " + identifier + ": " + kept + "; handed to " + handedTo + "\n";
        }}},
  };
}

}  // namespace simulator::internal
