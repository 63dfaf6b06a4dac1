#pragma once

#include <string>

namespace device {
class Device;
}

namespace brenvik_device {

// The client library's reports on a device (`envelopes`, `analytics`). They live in a module of
// their own, loaded by the tool only when a command asks for one, so that every other command
// starts without the library.
struct ClientLibraryReports {
  std::string (*envelopes)(const device::Device& device, bool show);
  std::string (*analytics)(const device::Device& device);
};

// The module's one entry point, looked up by this name.
inline constexpr const char* kClientLibraryReportsSymbol = "brenvikDeviceClientLibraryReports";
using ClientLibraryReportsEntry = const ClientLibraryReports* (*)();

}  // namespace brenvik_device
