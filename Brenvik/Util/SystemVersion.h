#pragma once

#include <string_view>

namespace brenvik {

// Whether the device's system version is `version` or later ("15.0").
bool systemVersionAtLeast(std::string_view version);

}  // namespace brenvik
