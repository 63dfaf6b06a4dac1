#pragma once

#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {

// A deterministic stand-in for text metrics: each character has a fixed width in ems (wide
// scripts such as CJK one em, Latin letters about half), scaled by the font's size and weight.
// Lines break at "\n" and, when `maxWidth` is finite, wherever the next character would not fit.
double textWidth(std::string_view text, const Font& font);

// The rectangle the text needs within `maxSize` (origin zero): the width of its widest line and
// the height of its lines.
Rect boundingRect(std::string_view text, Size maxSize, const Font& font);

}  // namespace ui
