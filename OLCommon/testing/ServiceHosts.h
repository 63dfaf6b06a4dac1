#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/network/ServiceHosts.h"

namespace olcommon::testing {

// The built application bundle. Throws std::runtime_error when there is none above the running
// executable.
std::filesystem::path shippedBundlePath();
// Makes the main bundle one at `path` (an Info.json alone) whose Info.json is the built one's with
// the values of `changes` in place of its own, as another build of the app would have.
void useShippedBundleWith(const std::filesystem::path& path, const nlohmann::json& changes);

// The client library's service hosts with what a test server needs of them.
struct ServiceHosts : olcommon::ServiceHosts {
  // Those of the built application bundle. Throws std::runtime_error when they cannot be read.
  static ServiceHosts shipped();

  // The names a certificate for all of them must hold: the seven hosts and every host of the log domain.
  std::vector<std::string> certificateNames() const;
};

}  // namespace olcommon::testing
