#pragma once

#include <string>
#include <string_view>

namespace device {

class Device;

// A text that stays the same for one device and one purpose ("halvex"): 32 lower-case hexadecimal
// digits derived from the device's advertising identifier. Outside libraries that identify the
// device use it.
std::string deviceFingerprint(const Device& device, std::string_view purpose);

}  // namespace device
