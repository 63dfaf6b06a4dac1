#pragma once

#include "platform/ui/Color.h"

namespace corvilo {

// The card's colours. From system version 13 on they follow the interface style; earlier systems
// get the light value.
ui::Color dynamicAlertBgColor();          // card background
ui::Color dynamicMainTintColor();         // title text and action button
ui::Color dynamicAlertDetailTextColor();  // detail text

}  // namespace corvilo
