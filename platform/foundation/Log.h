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

// While it lives, also hands each line logged to `seen` (after the sink has it), on the thread that
// logs it, one call at a time; `seen` must not log. The device tool reads what the app says about
// an action it asked for.
class ScopedLogTap {
 public:
  explicit ScopedLogTap(LogSink seen);
  ~ScopedLogTap();
  ScopedLogTap(const ScopedLogTap&) = delete;
  ScopedLogTap& operator=(const ScopedLogTap&) = delete;

 private:
  const LogSink seen_;
};

}  // namespace foundation
