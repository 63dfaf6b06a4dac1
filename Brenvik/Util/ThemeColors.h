#pragma once

#include <cstdint>

#include "platform/ui/Color.h"

namespace brenvik::ThemeColors {

// Colours that follow the light or dark appearance.
ui::Color background();  // window and screen backgrounds
ui::Color text();        // primary text
ui::Color card();        // cards and cells

// `themed` on iOS 13 and later, where colours follow the appearance; before, the fixed 0xRRGGBB.
ui::Color since13(const ui::Color& themed, uint32_t before);

}  // namespace brenvik::ThemeColors
