#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "OLCommon/network/ServiceHosts.h"

namespace olcommon::testing {

// The built application bundle. Throws std::runtime_error when there is none above the running
// executable.
std::filesystem::path shippedBundlePath();

// The client library's service hosts with what a test server needs of them.
struct ServiceHosts : olcommon::ServiceHosts {
  // Those of the built application bundle. Throws std::runtime_error when they cannot be read.
  static ServiceHosts shipped();

  // The names a certificate for all of them must hold: the seven hosts and every host of the log domain.
  std::vector<std::string> certificateNames() const;
};

}  // namespace olcommon::testing
