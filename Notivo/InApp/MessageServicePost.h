#pragma once

#include <nlohmann/json.hpp>

#include "Notivo/OLPTools.h"

namespace notivo::internal {

// The message service's paths, on the push service's host.
inline constexpr const char* kLaunchMessagePath = "/admsg/v2/launch";
inline constexpr const char* kCardMessagePath = "/admsg/v2/getmsg";
inline constexpr const char* kStatisticsPath = "/admsg/v2/stats";

// Posts the body to the message service's path from a global queue and answers once on the main
// queue: (reply, none) when the service answered a 2xx status with a JSON object, else
// (none, error) whose description says why: the connection's error (offline, no route, a refused
// certificate, a time-out, ...), "HTTP 503", an answer larger than 256 KiB, empty or no JSON
// object.
void postMessageRequest(const char* path, const nlohmann::json& body, OLPResponseHandler answered);

// "PATH: why" for a log line, from the error of a request that got no reply.
std::string requestFailure(const char* path, const std::optional<foundation::Error>& error);

}  // namespace notivo::internal
