#pragma once

#include "platform/ui/Color.h"

namespace brenvik::ThemeColors {

// Colours that follow the light or dark appearance.
ui::Color background();  // window and screen backgrounds
ui::Color text();        // primary text
ui::Color card();        // cards and cells

}  // namespace brenvik::ThemeColors
