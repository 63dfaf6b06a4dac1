/*
 * Measures text by adding up a fixed width per character and breaking lines greedily. Widths are
 * fractions of the point size, adjusted for weight; textWidth is boundingRect without limits, so
 * both follow the same rules.
 */
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/internal/Utf8.h"

namespace ui {
namespace {

// Characters counted as one full em, among them CJK scripts, fullwidth forms and emoji; both ends
// of each range are included.
bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

// Width as a fraction of the font size. Narrow and broad letters are tested before the general
// ranges that also contain them, so 'i' gives 0.28 and not 0.52.
double ems(char32_t c) {
  if (isWide(c)) return 1.0;
  if (c == ' ') return 0.28;
  if (c == 'i' || c == 'l' || c == 'j' || c == 'I' || c == '.' || c == ',' || c == ':' || c == ';' || c == '!' ||
      c == '|' || c == '\'') {
    return 0.28;
  }
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W') return 0.85;
  if (c >= 'A' && c <= 'Z') return 0.65;
  if (c >= '0' && c <= '9') return 0.56;
  if (c >= 'a' && c <= 'z') return 0.52;
  if (c < 0x80) return 0.4;
  return 0.55;
}

double weightFactor(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
    case FontWeight::thin:
    case FontWeight::light:
      return 0.97;
    case FontWeight::regular:
      return 1.0;
    case FontWeight::medium:
      return 1.02;
    case FontWeight::semibold:
      return 1.04;
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black:
      return 1.06;
  }
  return 1.0;
}

}  // namespace

Rect boundingRect(std::string_view text, Size maxSize, const Font& font) {
  double scale = font.pointSize * weightFactor(font.weight);
  double widest = 0, line = 0;
  // Starts at 1, so empty text has no width but the height of one line.
  int lines = 1;
  for (char32_t c : internal::decodeUtf8(text)) {
    if (c == '\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    double w = ems(c) * scale;
    // `line > 0` leaves a character wider than the limit on a line of its own without an empty
    // line before it. At width 25 with characters 10 wide, the third would reach 30 and starts a
    // new line.
    if (line > 0 && line + w > maxSize.width) {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
    }
    line += w;
  }
  // The last line has no break after it that would have recorded its width.
  widest = std::max(widest, line);
  return {0, 0, widest, lines * font.lineHeight()};
}

double textWidth(std::string_view text, const Font& font) {
  return boundingRect(text, {INFINITY, INFINITY}, font).width();
}

}  // namespace ui
