/*
 * Measures the text in a box of practically unlimited width, so no width limit can make it wrap.
 */
#include "Brenvik/Main/Stat/Track/TextWidth.h"

#include <limits>

#include "platform/ui/TextMeasure.h"

namespace brenvik {

double textWidth(std::string_view text, const ui::Font& font, double height) {
  return ui::boundingRect(text, {std::numeric_limits<double>::max(), height}, font).width();
}

}  // namespace brenvik
