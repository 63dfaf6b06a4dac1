#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace olanalytics::internal {

// Records' debug lines: written only while the library's log switch is on, at the debug level.
bool recordLogWanted();
void writeRecordLog(const char* key, const std::string& text);
// A dictionary or list as the line shows it; never throws for text that is not UTF-8.
std::string recordLogText(const nlohmann::json& value);

}  // namespace olanalytics::internal
