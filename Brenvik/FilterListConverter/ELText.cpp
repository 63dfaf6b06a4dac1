/*
 * Lowercases a copy of the text byte by byte, leaving bytes outside A-Z, UTF-8 sequences included,
 * unchanged.
 */
#include "Brenvik/FilterListConverter/ELText.h"

namespace brenvik {

std::string asciiLowercased(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace brenvik
