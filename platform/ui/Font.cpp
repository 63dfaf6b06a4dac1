/*
 * Writes a font as one line of text, joining its size to the weight's name.
 */
#include "platform/ui/Font.h"

#include <cmath>

namespace ui {

const char* weightName(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight: return "ultraLight";
    case FontWeight::thin: return "thin";
    case FontWeight::light: return "light";
    case FontWeight::regular: return "regular";
    case FontWeight::medium: return "medium";
    case FontWeight::semibold: return "semibold";
    case FontWeight::bold: return "bold";
    case FontWeight::heavy: return "heavy";
    case FontWeight::black: return "black";
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  return "regular";
}

std::string Font::description() const {
  double whole;
  // A zero fraction drops the decimals, so 17 gives "17", while 15.5 gives "15.500000" because
  // std::to_string writes six.
  std::string size = std::modf(pointSize, &whole) == 0 ? std::to_string(static_cast<long long>(whole))
                                                       : std::to_string(pointSize);
  return "system " + size + " " + weightName(weight);
}

}  // namespace ui
