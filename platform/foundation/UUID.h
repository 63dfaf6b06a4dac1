#pragma once

#include <string>
#include <string_view>

namespace foundation {

// A new random (version 4) UUID as the platform writes it: 36 characters, upper-case hexadecimal
// digits in groups of 8-4-4-4-12, such as "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string makeUUIDString();

// Whether `text` has that form (upper- or lower-case digits).
bool isUUIDString(std::string_view text);

}  // namespace foundation
