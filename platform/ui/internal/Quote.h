#pragma once

#include <string>
#include <string_view>

namespace ui::internal {

// The text with every control character escaped, so that no text from outside can reach a
// terminal as a command: "\n", "\r" and "\t", and "\u00XX" for the other C0 controls, DEL and
// the C1 controls (U+0080 to U+009F). Everything else passes unchanged.
std::string escapeControls(std::string_view text);

// The text in double quotes on one line: controls, quotes and backslashes escaped.
std::string quoted(std::string_view text);

}  // namespace ui::internal
