#pragma once

#include <string_view>

namespace corvilo::internal {

// Whether the current device runs system version `version` ("13.0") or later.
bool systemVersionAtLeast(std::string_view version);

}  // namespace corvilo::internal
