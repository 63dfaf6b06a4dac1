#pragma once

#include <string>

namespace olanalytics::internal {

// Records' debug lines: written only while the library's log switch is on, at the debug level.
bool recordLogWanted();
void writeRecordLog(const char* key, const std::string& text);

}  // namespace olanalytics::internal
