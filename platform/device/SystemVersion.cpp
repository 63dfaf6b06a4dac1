/*
 * Answers availability checks by comparing a version with the current device's stored system
 * version.
 */
#include "platform/device/SystemVersion.h"

#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"

namespace device {

bool systemVersionAtLeast(std::string_view version) {
  return !hollin::Util::compareVersions(version, Device::current().currentDescription().osVersion);
}

}  // namespace device
