#pragma once

#include <source_location>
#include <string_view>

namespace hollin {

// Writes one debug line to the log (foundation::logLine) and appends it to Library/Logs/debug.log in
// the current device's sandbox. `file`, `method` and `line` name the caller's place unless given. Line breaks in
// the message are escaped, so every call makes exactly one line. Safe from any thread.
void LLog(std::string_view message,
          std::string_view file = std::source_location::current().file_name(),
          std::string_view method = std::source_location::current().function_name(),
          unsigned line = std::source_location::current().line());

}  // namespace hollin
