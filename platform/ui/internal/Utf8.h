#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui::internal {

// Splits UTF-8 text into code points; each byte of a malformed sequence counts as U+FFFD.
std::vector<char32_t> decodeUtf8(std::string_view text);

// The text cut into the UTF-8 pieces of its code points, as a person types them one by one.
std::vector<std::string> splitCharacters(std::string_view text);

}  // namespace ui::internal
