#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Finds bytes of a few kinds in text eight at a time: a word of eight bytes is marked by setting
// the high bit of each byte sought, with no carries between bytes.
namespace brenvik::bytescan {

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

using Word = std::uint64_t;

constexpr Word kOnes = 0x0101010101010101;
constexpr Word kLowBits = 0x7F7F7F7F7F7F7F7F;

// The high bit of each zero byte of `word`.
constexpr Word zeroBytes(Word word) { return ~(((word & kLowBits) + kLowBits) | word | kLowBits); }

// The high bit of each byte of `word` equal to `byte`.
constexpr Word bytesEqual(Word word, unsigned char byte) { return zeroBytes(word ^ (kOnes * byte)); }

// The position of the first byte at or after `from` that `marks` (a function from a word to its
// marked bytes, such as bytesEqual) marks; text.size() when there is none.
template <typename Marks>
size_t findFirst(std::string_view text, size_t from, Marks&& marks) {
  const char* const data = text.data();
  const size_t size = text.size();
  size_t i = from;
  for (; i + sizeof(Word) <= size; i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, data + i, sizeof word);
    if (const Word marked = marks(word)) return i + std::countr_zero(marked) / 8;
  }
  if (i == size) return size;
  // The last few bytes, in a word padded with zeros whose marks are dropped.
  const size_t rest = size - i;
  Word word = 0;
  std::memcpy(&word, data + i, rest);
  const Word marked = marks(word) & ((Word{1} << (8 * rest)) - 1);
  return marked ? i + std::countr_zero(marked) / 8 : size;
}

}  // namespace brenvik::bytescan
