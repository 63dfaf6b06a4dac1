#pragma once

#include <string_view>

namespace olanalytics::internal {

enum class LogLevel { error, warning };

// One keyed line of the analytics component on standard error: "OstrelAnalytics error
// analytics_init_error40 128". `detail` is a number or a fixed text, never caller input.
void logKeyed(LogLevel level, std::string_view key, std::string_view detail = "");

}  // namespace olanalytics::internal
