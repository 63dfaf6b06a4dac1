/*
 * Compares the wanted version with the current device's, read afresh on each call, and negates the
 * result.
 */
#include "Corvilo/Classes/internal/SystemVersion.h"

#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"

namespace corvilo::internal {

bool systemVersionAtLeast(std::string_view version) {
  return !hollin::Util::compareVersions(version, device::Device::current().description().osVersion);
}

}  // namespace corvilo::internal
