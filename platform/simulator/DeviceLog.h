#pragma once

#include <filesystem>
#include <string>

namespace device {
class Device;
}

namespace simulator {

// The log of a device, as a phone keeps one for its console: what the app, its extensions and the
// platform log (foundation::logLine), one line each, in Logs/device.log under the device's data
// root. Once the file passes 1 MiB it starts over, and the lines before stay in device.log.1. It
// outlasts the app, as the rest of the device does.

// Sends this process's log to the device from now on, and to standard error as well when
// `alsoToStandardError` (the device tool's --verbose). A log line that cannot be written is lost.
void sendLogToDevice(const device::Device& device, bool alsoToStandardError);

// The device's log, oldest line first; empty when nothing was logged.
std::string deviceLog(const device::Device& device);

}  // namespace simulator
