#pragma once

#include <cstddef>
#include <string_view>

// Cutting UTF-8 text between whole characters.
namespace olcommon::internal {

// The length in UTF-16 units, as the platform counts a string's characters (a character beyond
// U+FFFF counts two).
std::size_t utf16Length(std::string_view text);

// The prefix of at most `units` UTF-16 units that ends between whole characters.
std::string_view utf16Prefix(std::string_view text, std::size_t units);

}  // namespace olcommon::internal
