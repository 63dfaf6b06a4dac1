#pragma once

#include <string_view>

namespace device {

// Whether the current device runs system version `version` ("15.0") or later: the stand-in for
// the platform's availability check.
bool systemVersionAtLeast(std::string_view version);

}  // namespace device
