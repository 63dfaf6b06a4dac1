// Zidora, the client library's optional device-identifier module: a version getter and a data
// getter, both texts. The data stays the same on one device.

#include "platform/device/Device.h"
#include "platform/device/Fingerprint.h"
#include "platform/objc/Registry.h"

namespace {

constexpr const char* kVersion = "2.3.0";

const objc::ClassRegistrar kZidora(
    objc::Class("Zidora")
        .classMethod("sdkVersion", [](const objc::Arguments&) -> objc::Value { return kVersion; })
        .classMethod("deviceData", [](const objc::Arguments&) -> objc::Value {
          return device::deviceFingerprint(device::Device::current(), "zidora");
        }));

}  // namespace
