// Halvex, an outside device-identifier library the app ships with: its class method "halvexid"
// answers a text that stays the same on one device.

#include "platform/device/Device.h"
#include "platform/device/Fingerprint.h"
#include "platform/objc/Registry.h"

namespace {

const objc::ClassRegistrar kHalvex(objc::Class("Halvex").classMethod(
    "halvexid", [](const objc::Arguments&) -> objc::Value {
      return device::deviceFingerprint(device::Device::current(), "halvex");
    }));

}  // namespace
