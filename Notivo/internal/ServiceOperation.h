#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace notivo::internal {

// One push service operation: its name in log lines, its path and its rate-limit keys.
struct ServiceOperation {
  const char* name;
  const char* path;
  const char* lastPostTimeKey;
  const char* intervalKey;
  double defaultInterval;
};

// The body every operation sends: the device header and the device token, with `extra`'s entries.
nlohmann::json serviceBody(const nlohmann::json& extra);
// The installation's device token, when it is not empty.
std::optional<std::string> knownDeviceToken();
// Logs the body, then posts it unless the rate limit holds it back (a log line, no answer).
// `answered` runs on the main queue with the post's outcome.
void postLimited(const ServiceOperation& operation, const std::string& logName, const nlohmann::json& body,
                 std::function<void(std::optional<nlohmann::json> result, std::optional<foundation::Error> error)> answered);
// Stores now, and the result's "interval" when it has one, under the operation's keys.
void storePostTime(const ServiceOperation& operation, const nlohmann::json& result);
// The integer under "remain", -1 without one.
std::int64_t remainOf(const nlohmann::json& dictionary);

}  // namespace notivo::internal
