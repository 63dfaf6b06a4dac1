#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace device {
class Device;
}

namespace usernotifications {

// Notification kinds as bits: badge 1, sound 2, alert 4 (the authorisation options and the old
// notification types alike).
inline constexpr unsigned kKindBadge = 1;
inline constexpr unsigned kKindSound = 2;
inline constexpr unsigned kKindAlert = 4;
inline constexpr unsigned kAllKinds = kKindBadge | kKindSound | kKindAlert;

enum class Authorization { notDetermined, denied, authorized };

// One notification shown on the device and not yet removed.
struct DeliveredNotification {
  std::string identifier;
  std::string text;
  nlohmann::json userInfo;
};

// What the device keeps about the app's notifications, in its data root ("Notifications/state"), so
// that it outlasts a relaunch (removing the app removes it): the person's answer to the permission
// prompt (allow on a new device; no prompt is drawn), the authorisation and the kinds it allows,
// whether the app registered, the device token (32 random bytes made at the first registration), a
// pending registration error, the icon badge and the delivered notifications, oldest first.
struct NotificationState {
  bool answerAllows = true;
  Authorization authorization = Authorization::notDetermined;
  unsigned allowedKinds = 0;
  unsigned requestedKinds = 0;  // what the app asked for last
  bool registered = false;
  std::string deviceToken;  // raw bytes; empty until the first registration
  std::optional<std::string> registrationError;
  std::int64_t badge = 0;
  std::vector<DeliveredNotification> delivered;

  // The kinds in force: the allowed ones while authorised, none otherwise.
  unsigned enabledKinds() const { return authorization == Authorization::authorized ? allowedKinds : 0; }

  // The state of the device; a new one when nothing (or something unreadable) is stored. A stored
  // entry (a delivered notification, the registration error) with text that is not valid UTF-8
  // reads as absent, after a line in the log.
  static NotificationState read(const device::Device& device);
  // Reads, changes and writes back the state under one lock; the changed state. A delivered
  // notification or registration error with text that is not valid UTF-8 is left out, with a line
  // in the log.
  static NotificationState update(const device::Device& device, const std::function<void(NotificationState&)>& change);
};

// The person answers the permission prompt for `requested` kinds: authorised with them or denied,
// as the stored answer says. An answer given before stays.
void answerAuthorization(NotificationState& state, unsigned requested);
// The person changes the answer in the settings: the next prompt takes it, and a decided
// authorisation follows it (allowing the kinds last asked for, all of them when none was).
void setAnswer(NotificationState& state, bool allows);
// Every device token the device hands out has this many bytes.
inline constexpr std::size_t kDeviceTokenBytes = 32;
// Whether the device would hand out these bytes as a device token.
bool isDeviceToken(const std::string& bytes);
// The device token, made (32 random bytes) when there is none yet.
const std::string& deviceTokenMadeOnce(NotificationState& state);

// "not-determined", "authorized" or "denied".
std::string authorizationName(Authorization authorization);

}  // namespace usernotifications
