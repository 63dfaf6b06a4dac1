#pragma once

#include <string>
#include <string_view>

namespace ui::internal {

// The text in double quotes on one line: newlines, tabs, quotes and backslashes escaped.
std::string quoted(std::string_view text);

}  // namespace ui::internal
