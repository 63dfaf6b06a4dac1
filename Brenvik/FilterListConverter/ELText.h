#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Brenvik/FilterListConverter/ELByteScan.h"

// Text as the converter reads it: UTF-8, split into lines the way the platform splits a string.
namespace brenvik {

// Calls `visit(line)` for each line of `text`, without its terminator. A line ends at "\n", "\r",
// "\r\n", U+0085, U+2028 or U+2029; empty lines count, but a terminator at the very end opens no
// further line.
template <typename Visit>
void enumerateLines(std::string_view text, Visit&& visit) {
  const char* const data = text.data();
  const size_t size = text.size();
  // The bytes a terminator starts with.
  auto starts = [](bytescan::Word word) {
    return bytescan::bytesEqual(word, '\n') | bytescan::bytesEqual(word, '\r') |
           bytescan::bytesEqual(word, 0xC2) | bytescan::bytesEqual(word, 0xE2);
  };
  size_t start = 0;
  size_t i = 0;
  while ((i = bytescan::findFirst(text, i, starts)) < size) {
    const auto c = static_cast<unsigned char>(data[i]);
    size_t terminator = 0;
    if (c == '\n') {
      terminator = 1;
    } else if (c == '\r') {
      terminator = (i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
    } else if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(data[i + 1]) == 0x85) {
      terminator = 2;
    } else if (c == 0xE2 && i + 2 < size && static_cast<unsigned char>(data[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(data[i + 2]) | 1) == 0xA9) {
      terminator = 3;
    }
    if (terminator == 0) {
      ++i;
      continue;
    }
    visit(text.substr(start, i - start));
    i += terminator;
    start = i;
  }
  if (start < size) visit(text.substr(start));
}

// `text` with A-Z turned into a-z.
std::string asciiLowercased(std::string_view text);

}  // namespace brenvik
