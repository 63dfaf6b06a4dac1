/*
 * Encodes bytes as Base64 text, three bytes to four characters, padding the last group.
 */
#include "platform/foundation/Base64.h"

#include <algorithm>
#include <cstdint>

namespace foundation {

std::string base64Encoded(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0);
    }
    for (size_t j = 0; j < 4; ++j) {
      // With count bytes in the group, count + 1 characters carry data. The single byte 0x4D gives
      // the group 0x4D0000, whose indexes 19 and 16 make "TQ", then "==".
      text.push_back(j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3f] : '=');
    }
  }
  return text;
}

}  // namespace foundation
