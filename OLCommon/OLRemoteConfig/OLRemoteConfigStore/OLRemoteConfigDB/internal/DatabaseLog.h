#pragma once

#include <string>
#include <string_view>

namespace olcommon::internal {

// Writes one line of the database layer to the library's system log (standard error while there
// is no library). Lines are built by concatenation; no value reaches a format string.
void remoteConfigDBLog(std::string_view line);

// Whether SQLite's result code says the file is damaged or no database. The layer does not log
// such a failure: the store replaces the file and says so in one line.
bool isDamageCode(int code);

// "<Name: 0x7f...>", the address form of a default object description.
std::string objectDescription(std::string_view className, const void* object);

}  // namespace olcommon::internal
