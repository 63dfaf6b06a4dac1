#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "OLCommon/OLLogBridge.h"

namespace notivo::internal {

// One keyed line of the push component, resolved in the "OLPushLog" table.
template <typename... Args>
void logPush(unsigned flag, const olcommon::LogKey& key, const Args&... args) {
  olcommon::logKeyed(olcommon::kLogComponentPush, flag, key, args...);
}

// One line of the push component whose format is fixed in the code.
template <typename... Args>
void logPushLine(unsigned flag, const olcommon::LogFormat& format, const Args&... args) {
  olcommon::logLiteral(olcommon::kLogComponentPush, flag, format, args...);
}

// A value as one line of JSON for a log line.
inline std::string compactJSON(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace notivo::internal
