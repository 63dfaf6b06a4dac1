/*
 * Measures and cuts UTF-8 by stepping from lead byte to lead byte, counting two units for a
 * four-byte character and one for a shorter one. Continuation bytes are not checked.
 */
#include "OLCommon/internal/Utf8Cut.h"

#include <algorithm>

namespace olcommon::internal {
namespace {

// The bytes of the character that starts with `lead`.
std::size_t sequenceLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xf0) return 4;
  if (byte >= 0xe0) return 3;
  if (byte >= 0xc0) return 2;
  return 1;
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); i += sequenceLength(text[i])) units += sequenceLength(text[i]) == 4 ? 2 : 1;
  return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t units) {
  std::size_t i = 0;
  // For "a" and an emoji with 2 units, "a" leaves 1, the emoji needs 2, and the cut falls after
  // "a".
  while (i < text.size()) {
    const std::size_t characterUnits = sequenceLength(text[i]) == 4 ? 2 : 1;
    if (characterUnits > units) break;
    units -= characterUnits;
    i += sequenceLength(text[i]);
  }
  // A sequence cut short at the end can carry i past the text.
  return text.substr(0, std::min(i, text.size()));
}

}  // namespace olcommon::internal
