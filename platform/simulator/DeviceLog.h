#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace device {
class Device;
}

namespace simulator {

// The log of a device, as a phone keeps one for its console: what the app, its extensions and the
// platform log (foundation::logLine), in Logs/device.log under the device's data root. Each line
// starts with its time on the device clock, in UTC to the millisecond ("2026-12-13 22:48:51.647"):
// the clock the app's own times follow (its log lines, sessions, envelopes, the tool's timeline),
// so that a delay the device skipped shows as it passed for the app. Further lines of one entry
// are indented. Each launch of the app starts with a mark "==== TIME  launch"; any other process
// that logs to the device (the device tool acting without the app) marks its run "==== TIME  NAME"
// before its first line.
//
// Within one run, a line already written is not written again. When the run ends, one line counts
// each line that came more than once: "TIME  (13 times in this launch, the last at TIME) LINE". A
// process killed before that leaves every line once, without the counts.
//
// Once the file passes 1 MiB it starts over, and the lines before stay in device.log.1. It outlasts
// the app, as the rest of the device does. A line that cannot be written is lost.

class DeviceLogWriter;

// This process's log on the device, from sendLogToDevice to end().
class DeviceLogRun {
 public:
  explicit DeviceLogRun(std::shared_ptr<DeviceLogWriter> writer) : writer_(std::move(writer)) {}
  DeviceLogRun(DeviceLogRun&&) = default;
  DeviceLogRun& operator=(DeviceLogRun&&) = delete;
  ~DeviceLogRun() { end(); }

  // Writes the counts of the repeated lines. Lines that come later (objects that log as the
  // process ends) are still written, each as it comes, timed by the wall clock moved on as far as
  // the device clock was ahead of it, since the device may be gone. Call it before the device
  // closes.
  void end();

 private:
  std::shared_ptr<DeviceLogWriter> writer_;
};

// Sends this process's log to the device from now on, as the run `name`: "launch" for the app
// (marked at once), any other name for another process (marked before its first line); to standard
// error as well, each line as it comes, when `alsoToStandardError` (the device tool's --verbose).
[[nodiscard]] DeviceLogRun sendLogToDevice(const device::Device& device, bool alsoToStandardError,
                                           const std::string& name);

// The device's log, oldest line first; empty when nothing was logged. With `lastLaunch`, the lines
// of the last launch alone: from its mark to the next mark; empty when no launch is logged.
enum class LogPart { all, lastLaunch };
std::string deviceLog(const device::Device& device, LogPart part = LogPart::all);

}  // namespace simulator
