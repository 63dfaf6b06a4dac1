/*
 * Walks UTF-8 text one sequence at a time. Both public functions step by the length that
 * sequenceAt reports and by one byte where it reports 0, so their loops end on malformed input too
 * and resume at the next byte. For such a byte decodeUtf8 yields U+FFFD, while splitCharacters
 * keeps the raw byte, so its pieces joined give the input back.
 */
#include "platform/ui/internal/Utf8.h"

namespace ui::internal {
namespace {

// Length of the well-formed sequence starting at `i` and its code point; 0 when malformed.
size_t sequenceAt(std::string_view text, size_t i, char32_t& out) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  size_t length;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point for each length, indexed by length, rejects overlong forms: C0 80
  // gives length 2 and cp 0, below 0x80.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return length;
}

}  // namespace

std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t length = sequenceAt(text, i, cp);
    points.push_back(length ? cp : U'\uFFFD');
    i += length ? length : 1;
  }
  return points;
}

std::vector<std::string> splitCharacters(std::string_view text) {
  std::vector<std::string> pieces;
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t length = sequenceAt(text, i, cp);
    if (length == 0) length = 1;
    pieces.emplace_back(text.substr(i, length));
    i += length;
  }
  return pieces;
}

}  // namespace ui::internal
