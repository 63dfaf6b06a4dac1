/*
 * Loads, changes and stores a device's notification state as one dictionary file, and turns
 * authorisation answers into a status and allowed kinds. A read goes through readState and
 * fromDictionary, which put defaults in place of missing or mistyped values. An update does the
 * same read, runs the caller's change, drops invalid text and writes the result, holding
 * stateMutex throughout. That mutex is not recursive, so a change function must not call read or
 * update itself. The free functions after update only alter the state they are given, so they have
 * to run inside an update for their effect to be stored.
 */
#include "platform/UserNotifications/NotificationState.h"

#include <mutex>
#include <random>

#include "platform/device/Device.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace usernotifications {
namespace {

// Guards every read-modify-write of the state files of all devices in the process.
std::mutex stateMutex;

std::filesystem::path stateFile(const device::Device& device) { return device.notificationsPath() / "state"; }

// An unknown name or a value that is not a string counts as undecided, so the next request is
// answered afresh.
Authorization authorizationFrom(const nlohmann::json& value) {
  const std::string name = value.is_string() ? value.get<std::string>() : "";
  if (name == "authorized") return Authorization::authorized;
  if (name == "denied") return Authorization::denied;
  return Authorization::notDetermined;
}

// A value of the wrong type makes get throw, which is caught here so that it costs only this one
// field: a string under "badge" reads as 0 and the rest of the state is still used.
template <typename T>
T field(const nlohmann::json& object, const char* key, T fallback) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  try {
    return found->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

NotificationState fromDictionary(const nlohmann::json& stored) {
  NotificationState state;
  state.answerAllows = field<bool>(stored, "answerAllows", true);
  state.authorization = authorizationFrom(stored.value("authorization", nlohmann::json()));
  // The mask drops bits outside the three kinds, so a stored 15 reads as 7.
  state.allowedKinds = field<unsigned>(stored, "allowedKinds", 0) & kAllKinds;
  state.requestedKinds = field<unsigned>(stored, "requestedKinds", 0) & kAllKinds;
  state.registered = field<bool>(stored, "registered", false);
  if (auto token = stored.find("deviceToken"); token != stored.end() && token->is_binary()) {
    state.deviceToken.assign(token->get_binary().begin(), token->get_binary().end());
  }
  if (auto error = stored.find("registrationError"); error != stored.end() && error->is_string()) {
    state.registrationError = error->get<std::string>();
  }
  state.badge = field<std::int64_t>(stored, "badge", 0);
  // Array order is kept, so the list stays oldest first. An object without an identifier or text
  // is kept with empty strings; an element that is not an object is skipped.
  if (auto delivered = stored.find("delivered"); delivered != stored.end() && delivered->is_array()) {
    for (const nlohmann::json& entry : *delivered) {
      if (!entry.is_object()) continue;
      state.delivered.push_back({field<std::string>(entry, "identifier", ""), field<std::string>(entry, "text", ""),
                                 entry.value("userInfo", nlohmann::json::object())});
    }
  }
  return state;
}

// An entry with text that is not valid UTF-8 reads as absent; the others stay.
NotificationState readState(const device::Device& device) {
  // Naming "delivered" has the elements of that list judged one by one, so a damaged notification
  // does not take the whole list with it.
  return fromDictionary(
      foundation::readDictionaryFileKeepingSoundEntries(stateFile(device), "notification state", {"delivered"}));
}

// Leaves out what would be stored as damage: texts that are not valid UTF-8, with a line each.
void leaveOutInvalidText(NotificationState& state) {
  std::erase_if(state.delivered, [](const DeliveredNotification& entry) {
    if (foundation::isValidUtf8(entry.identifier) && foundation::isValidUtf8(entry.text) &&
        foundation::holdsOnlyValidUtf8(entry.userInfo)) {
      return false;
    }
    // The identifier may itself be the invalid text, so it is repaired before it goes into the log
    // line.
    foundation::logLine("notification state refuses the delivered notification \"" +
                        foundation::repairUtf8(entry.identifier) + "\" (text that is not valid UTF-8)");
    return true;
  });
  if (state.registrationError && !foundation::isValidUtf8(*state.registrationError)) {
    foundation::logLine("notification state refuses the registration error (text that is not valid UTF-8)");
    state.registrationError.reset();
  }
}

nlohmann::json toDictionary(const NotificationState& state) {
  nlohmann::json delivered = nlohmann::json::array();
  for (const DeliveredNotification& entry : state.delivered) {
    delivered.push_back({{"identifier", entry.identifier}, {"text", entry.text}, {"userInfo", entry.userInfo}});
  }
  // The token is stored as binary because random bytes are seldom valid UTF-8 and would count as
  // damage if stored as text.
  nlohmann::json stored = {{"answerAllows", state.answerAllows},
                           {"authorization", authorizationName(state.authorization)},
                           {"allowedKinds", state.allowedKinds},
                           {"requestedKinds", state.requestedKinds},
                           {"registered", state.registered},
                           {"deviceToken", nlohmann::json::binary({state.deviceToken.begin(), state.deviceToken.end()})},
                           {"badge", state.badge},
                           {"delivered", std::move(delivered)}};
  // The key is written only when there is an error, since its absence is what reads back as no
  // error.
  if (state.registrationError) stored["registrationError"] = *state.registrationError;
  return stored;
}

}  // namespace

NotificationState NotificationState::read(const device::Device& device) {
  std::lock_guard lock(stateMutex);
  return readState(device);
}

NotificationState NotificationState::update(const device::Device& device,
                                            const std::function<void(NotificationState&)>& change) {
  // The lock spans read, change and write; if it were released in between, two updates could start
  // from the same state and the later write would undo the earlier one.
  std::lock_guard lock(stateMutex);
  NotificationState state = readState(device);
  change(state);
  // This runs before both the write and the return, so the caller gets the state without the
  // refused entries too.
  leaveOutInvalidText(state);
  const std::filesystem::path file = stateFile(device);
  // A failed write is only logged: the returned state then holds the change while the file does
  // not.
  if (!foundation::createDirectory(file.parent_path()) || !foundation::writeDictionaryFile(file, toDictionary(state))) {
    foundation::logLine("cannot write notification state file " + file.string());
  }
  return state;
}

void answerAuthorization(NotificationState& state, unsigned requested) {
  // Recorded even when the authorisation is already decided, because setAnswer reads it later.
  // With 7 allowed, a new request for 5 leaves 7 in force, but denying and allowing again then
  // gives 5.
  state.requestedKinds = requested & kAllKinds;
  if (state.authorization != Authorization::notDetermined) return;
  state.authorization = state.answerAllows ? Authorization::authorized : Authorization::denied;
  state.allowedKinds = state.answerAllows ? requested & kAllKinds : 0;
}

void setAnswer(NotificationState& state, bool allows) {
  state.answerAllows = allows;
  if (state.authorization == Authorization::notDetermined) return;
  state.authorization = allows ? Authorization::authorized : Authorization::denied;
  // With 5 last asked for, allowing gives 5; with nothing asked for, it gives 7; denying gives 0.
  state.allowedKinds = allows ? (state.requestedKinds ? state.requestedKinds : kAllKinds) : 0;
}

bool isDeviceToken(const std::string& bytes) { return bytes.size() == kDeviceTokenBytes; }

// The reference points into `state` and lives no longer than it. A second call finds the token
// filled and returns the same bytes.
const std::string& deviceTokenMadeOnce(NotificationState& state) {
  if (state.deviceToken.empty()) {
    std::random_device random;
    // The distribution is over int because the standard does not allow character types there; each
    // result from 0 to 255 is then narrowed to one byte.
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < kDeviceTokenBytes; ++i) state.deviceToken.push_back(static_cast<char>(byte(random)));
  }
  return state.deviceToken;
}

// These names are also the stored form that authorizationFrom compares with, so both must change
// together.
std::string authorizationName(Authorization authorization) {
  switch (authorization) {
    case Authorization::authorized:
      return "authorized";
    case Authorization::denied:
      return "denied";
    case Authorization::notDetermined:
      break;
  }
  return "not-determined";
}

}  // namespace usernotifications
