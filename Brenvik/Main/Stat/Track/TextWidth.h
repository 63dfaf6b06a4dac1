#pragma once

#include <string_view>

#include "platform/ui/Font.h"

namespace brenvik {

// The width the text needs on one line of the given height, in the font.
double textWidth(std::string_view text, const ui::Font& font, double height);

}  // namespace brenvik
