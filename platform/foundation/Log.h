#pragma once

#include <functional>
#include <string_view>

namespace foundation {

// Writes one line to the log: standard error, unless the host process sent the log elsewhere
// (setLogSink). Lines from different threads never interleave.
void logLine(std::string_view line);

// Where logLine sends each line from now on, one call at a time; nullptr for standard error again.
// The device tool sends the log of a device's processes to the device (simulator/DeviceLog.h).
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);

}  // namespace foundation
