/*
 * Parses the leading number of the current device's version text at each call; text without one
 * gives 0.
 */
#include "Notivo/internal/SystemVersion.h"

#include <cstdlib>

#include "platform/device/Device.h"

namespace notivo::internal {

int osVersion() { return std::atoi(device::Device::current().currentDescription().osVersion.c_str()); }

double osVersionNumber() { return std::strtod(device::Device::current().currentDescription().osVersion.c_str(), nullptr); }

}  // namespace notivo::internal
