#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace notivo {

// What getIntergerFromDictionary answers for no value.
inline constexpr std::int64_t kNoInteger = std::numeric_limits<std::int64_t>::max();

// The push library's helpers: tolerant readers of server answers and payloads, query strings,
// cutting a text to a byte budget, and the permission state as text. None throws; any thread.
class OLPUtils {
 public:
  OLPUtils() = delete;

  // The value when it is text; "" for a container that is no dictionary, an empty key, a missing
  // or null value; otherwise the value's text (a number in decimals, a Boolean 1 or 0).
  static std::string getStringFromDictionary(const nlohmann::json& dictionary, const std::string& key);
  // A number's integer part, or a text of digits that isPureInt accepts; kNoInteger otherwise.
  static std::int64_t getIntergerFromDictionary(const nlohmann::json& dictionary, const std::string& key);
  // The value when it is a dictionary; an empty one otherwise.
  static nlohmann::json getDictionaryFromDictionary(const nlohmann::json& dictionary, const std::string& key);
  // The value when it is a number; -1 otherwise.
  static nlohmann::json getNumberFromDictionary(const nlohmann::json& dictionary, const std::string& key);

  // "a=1&b=2" as {"a": "1", "b": "2"}: parts that do not split into exactly two at "=" are
  // passed over; keys and values are URL-decoded; a later key replaces an earlier one.
  static nlohmann::json dictionaryWithQueryString(std::string_view query);
  // One "key=value" per entry, values URL-encoded (texts as they are, other values as JSON).
  static std::string queryStringWithDictionary(const nlohmann::json& dictionary);
  // Nothing for an empty text; the text when the budget is 0 or it fits; else its longest prefix of
  // whole UTF-8 characters within the budget. Only UTF-8 ("utf-8") is known; under another
  // encoding the text comes back unchanged.
  static std::optional<std::string> subString(std::string_view text, std::string_view encoding, std::size_t bytesLength);
  static bool isPureInt(std::string_view text);
  static bool isPureFloat(std::string_view text);

  // Calls `handler` with "true", "false" or "NotSupported": from the notification centre's
  // settings (on its queue) from iOS 10, from the application's kinds in force before.
  static void getNotificationState(std::function<void(const std::string&)> handler);
};

}  // namespace notivo
