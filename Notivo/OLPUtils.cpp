/*
 * Reads values out of JSON of uncertain shape, converts between query strings and dictionaries,
 * cuts text to a byte budget and reports the notification permission as text. The four dictionary
 * readers share valueOf for the lookup, and each then applies its own fallback when the kind does
 * not fit. The number checks share scansWhole, and getIntergerFromDictionary relies on isPureInt
 * before it converts text. getNotificationState picks one of three system interfaces by version
 * and answers through its handler.
 */
#include "Notivo/OLPUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "OLCommon/OLUtils.h"
#include "platform/UserNotifications/UNUserNotificationCenter.h"
#include "platform/device/SystemVersion.h"
#include "platform/ui/Application.h"

namespace notivo {
namespace {

// The pointer leads into the caller's dictionary and lasts no longer than it. A key that holds
// JSON null gives a valid pointer, not nullptr, so readers must still test the kind.
const nlohmann::json* valueOf(const nlohmann::json& dictionary, const std::string& key) {
  if (!dictionary.is_object() || key.empty()) return nullptr;
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : &*found;
}

// Leading white space, then the whole rest must be the number, as a scanner that must end the text.
template <typename Number>
bool scansWhole(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  // std::from_chars skips no white space and takes no leading plus, so both are removed
  // beforehand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must reach the end of the text: "12a" stops at the "a" and fails. A value too large
  // for the type sets the error and fails as well.
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::string stateOf(const usernotifications::UNNotificationSettings& settings) {
  using usernotifications::UNNotificationSetting;
  // True when alerts, badges and sounds all have the given setting, so a single enabled one is
  // enough for "true" below.
  auto all = [&](UNNotificationSetting value) {
    return settings.alertSetting == value && settings.badgeSetting == value && settings.soundSetting == value;
  };
  if (all(UNNotificationSetting::notSupported)) return "NotSupported";
  if (all(UNNotificationSetting::disabled)) return "false";
  return "true";
}

}  // namespace

std::string OLPUtils::getStringFromDictionary(const nlohmann::json& dictionary, const std::string& key) {
  const nlohmann::json* value = valueOf(dictionary, key);
  if (!value || value->is_null()) return "";
  // Returned as it is, since dump() would put quotes around it.
  if (value->is_string()) return value->get<std::string>();
  if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
  // The replace handler puts a substitute character in place of invalid UTF-8, where dump() would
  // otherwise throw.
  return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::int64_t OLPUtils::getIntergerFromDictionary(const nlohmann::json& dictionary, const std::string& key) {
  const nlohmann::json* value = valueOf(dictionary, key);
  if (!value) return kNoInteger;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // Converting a double outside the 64-bit range is undefined, so the bound lies a little below
    // 2^63, which is about 9.22e18. Within it the cast drops the fraction: 2.7 gives 2 and -2.7
    // gives -2.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return kNoInteger;
    return static_cast<std::int64_t>(number);
  }
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  // isPureInt has already refused trailing characters and values out of range, so strtoll reads
  // the whole number here.
  if (value->is_string() && isPureInt(value->get<std::string>())) {
    return std::strtoll(value->get<std::string>().c_str(), nullptr, 10);
  }
  return kNoInteger;
}

nlohmann::json OLPUtils::getDictionaryFromDictionary(const nlohmann::json& dictionary, const std::string& key) {
  const nlohmann::json* value = valueOf(dictionary, key);
  return value && value->is_object() ? *value : nlohmann::json::object();
}

nlohmann::json OLPUtils::getNumberFromDictionary(const nlohmann::json& dictionary, const std::string& key) {
  const nlohmann::json* value = valueOf(dictionary, key);
  // The number keeps its JSON kind, so 2.7 stays a float. The fallback looks the same as a stored
  // -1.
  return value && value->is_number() ? *value : nlohmann::json(-1);
}

nlohmann::json OLPUtils::dictionaryWithQueryString(std::string_view query) {
  nlohmann::json result = nlohmann::json::object();
  // The exit is in the middle of the loop so that the part after the last "&" is handled too.
  for (std::size_t start = 0;;) {
    const std::size_t amp = query.find('&', start);
    const std::string_view part = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
    const std::size_t equals = part.find('=');
    // Requires exactly one "=": "b" has none and "c=1=2" has two, so both are skipped, as is the
    // empty part between two "&".
    if (equals != std::string_view::npos && part.find('=', equals + 1) == std::string_view::npos) {
      // Decoding comes after splitting, so an encoded "&" or "=" inside a value does not break it
      // apart.
      result[olcommon::OLUtils::urlDecode(part.substr(0, equals))] = olcommon::OLUtils::urlDecode(part.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return result;
}

std::string OLPUtils::queryStringWithDictionary(const nlohmann::json& dictionary) {
  std::string query;
  if (!dictionary.is_object()) return query;
  // nlohmann::json keeps its keys sorted by default, so the query follows key order and not the
  // order of insertion.
  for (const auto& [key, value] : dictionary.items()) {
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    query += (query.empty() ? "" : "&") + key + "=" + olcommon::OLUtils::urlEncode(text);
  }
  return query;
}

std::optional<std::string> OLPUtils::subString(std::string_view text, std::string_view encoding, std::size_t bytesLength) {
  if (text.empty()) return std::nullopt;
  if (bytesLength == 0 || text.size() <= bytesLength || (encoding != "utf-8" && encoding != "UTF-8")) {
    return std::string(text);
  }
  // The budget is capped before the cast, because a larger size would not fit an int.
  return olcommon::OLUtils::getString(text, static_cast<int>(std::min<std::size_t>(bytesLength, INT32_MAX)));
}

bool OLPUtils::isPureInt(std::string_view text) { return scansWhole<long long>(text); }

bool OLPUtils::isPureFloat(std::string_view text) { return scansWhole<double>(text); }

void OLPUtils::getNotificationState(std::function<void(const std::string&)> handler) {
  // Calling an empty std::function would throw.
  if (!handler) return;
  if (device::systemVersionAtLeast("10.0")) {
    usernotifications::UNUserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler(
        [handler = std::move(handler)](const usernotifications::UNNotificationSettings& settings) {
          handler(stateOf(settings));
        });
    return;
  }
  ui::Application& application = ui::Application::shared();
  // Both calls give a bit mask of the allowed kinds, so any set bit means "true". On this path the
  // handler runs before the function returns, and "NotSupported" does not occur.
  const unsigned types = device::systemVersionAtLeast("8.0") ? application.currentUserNotificationSettings().types
                                                              : application.enabledRemoteNotificationTypes();
  handler(types != 0 ? "true" : "false");
}

}  // namespace notivo
