/*
 * Builds random UUID texts from 16 random bytes and checks texts for the same form; both place
 * dashes by one position test.
 */
#include "platform/foundation/UUID.h"

#include <sys/random.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <random>

namespace foundation {
namespace {

constexpr size_t kLength = 36;

bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

std::array<std::uint8_t, 16> randomBytes() {
  std::array<std::uint8_t, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  // Covers a failed or short read; the fallback rewrites all 16 bytes, including those already
  // filled.
  if (filled < bytes.size()) {
    std::random_device fallback;
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(fallback());
  }
  return bytes;
}

}  // namespace

std::string makeUUIDString() {
  std::array<std::uint8_t, 16> bytes = randomBytes();
  // 0xAB becomes 0x4B: the high digit is replaced, the low one stays random.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kLength);
  for (std::uint8_t byte : bytes) {
    // The length so far is the next position, and it reaches 8, 13, 18 and 23 only between bytes,
    // so no digit pair is split.
    if (isDashPosition(text.size())) text.push_back('-');
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

bool isUUIDString(std::string_view text) {
  if (text.size() != kLength) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool ok = isDashPosition(i) ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!ok) return false;
  }
  return true;
}

}  // namespace foundation
