/*
 * Joins a prefix, the level, the key and any detail into one log line; a level other than error
 * reads "warning".
 */
#include "OLAnalytics/internal/AnalyticsLog.h"

#include <string>

#include "platform/foundation/Log.h"

namespace olanalytics::internal {

void logKeyed(LogLevel level, std::string_view key, std::string_view detail) {
  std::string line = "OstrelAnalytics ";
  line += level == LogLevel::error ? "error " : "warning ";
  line += key;
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  foundation::logLine(line);
}

}  // namespace olanalytics::internal
