#pragma once

#include <string_view>

namespace foundation {

// Writes one line to standard error. Lines from different threads never interleave.
void logLine(std::string_view line);

}  // namespace foundation
