#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace foundation {

// Whether every byte is ASCII.
bool isAscii(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with each maximal ill-formed UTF-8 sequence replaced by U+FFFD, as the platform decodes
// bytes into a string.
std::string repairUtf8(std::string_view text);

// The longest prefix of whole characters that is at most `maxBytes` long.
std::string_view utf8PrefixWithin(std::string_view text, std::size_t maxBytes);

// Whether every text and object key in `value` is valid UTF-8; looked at without recursion.
bool holdsOnlyValidUtf8(const nlohmann::json& value);

}  // namespace foundation
