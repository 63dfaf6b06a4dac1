#pragma once

#include <string>
#include <string_view>

namespace olcommon::internal {

// Writes one line of the database layer to the library's system log (standard error while there
// is no library). Lines are built by concatenation; no value reaches a format string.
void remoteConfigDBLog(std::string_view line);

// "<Name: 0x7f...>", the address form of a default object description.
std::string objectDescription(std::string_view className, const void* object);

}  // namespace olcommon::internal
