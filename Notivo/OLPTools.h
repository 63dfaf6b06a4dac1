#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

namespace notivo {

// The error domain of the push service requests, and its codes.
inline constexpr const char* kPushErrorDomain = "com.ostrel.message.ios";
enum OLPErrorType : long {
  kOLPErrorNoResponse = 0,     // no answer and no connection error
  kOLPErrorBadResponse = 1,    // not a JSON object, or neither "success" nor "errors"
  kOLPErrorServerFailure = 2,  // the server reported a failure
  kOLPErrorBadInput = 3,
  kOLPErrorNoDeviceToken = 4,
  kOLPErrorTagPolicy = 5,
};

inline constexpr const char* kPushSdkVersion = "3.3.1";
inline constexpr const char* kPushLogPrefix = "OstrelPush";

// What a request's answer comes to: the parsed result, the error, or both (a server failure
// carries its answer).
using OLPResponseHandler = std::function<void(std::optional<nlohmann::json> result, std::optional<foundation::Error> error)>;

// The push service requests' shared pieces: input checks with their UTF-8 byte limits, the tag
// lists, the token string, the request, the answer and the rate limit. Any thread.
class OLPTools {
 public:
  OLPTools() = delete;

  // The value when it is text of 1 to `limit` UTF-8 bytes; nothing otherwise, after a warning.
  static std::optional<std::string> handleStringWithType(std::string_view type, const nlohmann::json& value,
                                                         std::size_t limit);
  static std::optional<std::string> checkLengthWithString(const nlohmann::json& tag);
  static std::optional<std::string> getStringWithAlias(const nlohmann::json& alias);
  static std::optional<std::string> getStringWithAliasType(const nlohmann::json& type);
  static std::optional<std::string> getStringWithWeightedTag(const nlohmann::json& tag);

  // Tags given as a text or an array (a set is an array): the checked tags joined by ",", at most
  // 1024; "" when any text entry fails; nothing for another kind of value.
  static std::optional<std::string> getStringWithTags(const nlohmann::json& tags);
  // The same for weighted-tag names, at most 64.
  static std::optional<std::string> getStringWithWeightedTags(const nlohmann::json& names);
  // The dictionary unchanged when it has at most 64 names, each a checked tag with an integer
  // weight from -10 to 10; nothing otherwise.
  static std::optional<nlohmann::json> handleWeightedTags(const nlohmann::json& tags);
  // Split at "," without the empty pieces.
  static std::optional<std::set<std::string>> getTagsWithString(const std::optional<std::string>& text);

  // 64 lower-case hex digits of the first 32 bytes; nothing for shorter tokens (with an error line).
  static std::optional<std::string> tokenStringWithData(const std::optional<std::string>& raw);
  static std::string sdkVersionString() { return kPushSdkVersion; }
  // Now on the device clock, seconds since 1970.
  static double getTimeIntervalS();
  // Whether more than the stored interval (default `defaultInterval`) has passed since the stored
  // last post time (default 1483200000.0).
  static bool isReadyReportWithLastPostTimeKey(const std::string& lastPostTimeKey, const std::string& intervalKey,
                                               double defaultInterval = 0);
  static void resetAllData();

  static foundation::Error errorWithType(long type, const std::string& reason = "");
  // A JSON POST of the parameters; nothing for an empty URL or parameters. 60 s, 2 s for
  // parameters with "pmode" and without "label".
  static std::optional<network::Request> requestWithUrl(const std::string& url, const nlohmann::json& parameters);
  // The answer's text as the push service's, handed on in exactly one call: (answer, none) with a
  // non-empty "success"; (answer, error 2) with "errors" of any kind but null; (answer, error 1)
  // for any other JSON; (none, error 1) for text that is no JSON; (none, the connection's error or
  // error 0) for no text.
  static void handleResponeString(const std::string& text, const std::optional<foundation::Error>& error,
                                  const OLPResponseHandler& handle);
};

}  // namespace notivo
