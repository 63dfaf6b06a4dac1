#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers of the envelope layer.
namespace olcommon::internal {

// Lower-case hexadecimal MD5 of the bytes.
std::string md5Hex(std::string_view bytes);

// The number at the start of the text, as the platform reads one from a string: leading blanks,
// a sign and digits; 0 when there is none. Saturates at the limits of the type.
std::int64_t integerValue(std::string_view text);
double doubleValue(std::string_view text);

// The pieces between the separators; one empty piece for an empty text.
std::vector<std::string> components(std::string_view text, char separator);

}  // namespace olcommon::internal
