/*
 * Checks, repairs and cuts UTF-8 text by its bytes. Checking and repairing share one scheme: skip
 * ahead to the next non-ASCII byte, judge the sequence there, step over it. Plain ASCII thus costs
 * little, and both measure an ill-formed stretch the same way.
 */
#include "platform/foundation/Utf8.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace foundation {
namespace {

struct Utf8Sequence {
  size_t length;  // bytes taken: the whole character, or its longest well-formed start
  bool complete;
};

// The UTF-8 sequence at `i`, a byte not below 0x80.
Utf8Sequence sequenceAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Some leads narrow the range of the byte after them: below 0xA0 after 0xE0 would be overlong,
    // above 0x9F after 0xED a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A continuation byte out of place, 0xC0 or 0xC1 (overlong only), or 0xF5 and above, past
    // U+10FFFF.
    return {1, false};
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return {k, false};
    const unsigned char next = byte(i + k);
    const bool fits = k == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
    // The byte that does not fit is not counted: E4 BE followed by "x" gives 2, and the "x" is
    // read afresh.
    if (!fits) return {k, false};
  }
  return {length, true};
}

// Where the first byte at or after `from` that is not ASCII sits, or text.size().
size_t firstNonAscii(std::string_view text, size_t from) {
  size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    // Tests the top bit of eight bytes at once, whatever the byte order; the loop below then finds
    // which one.
    if (word & 0x8080808080808080ULL) break;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
  }
  return i;
}

}  // namespace

bool isAscii(std::string_view text) { return firstNonAscii(text, 0) == text.size(); }

bool isValidUtf8(std::string_view text) {
  for (size_t i = firstNonAscii(text, 0); i < text.size(); i = firstNonAscii(text, i)) {
    const Utf8Sequence sequence = sequenceAt(text, i);
    if (!sequence.complete) return false;
    i += sequence.length;
  }
  return true;
}

std::string repairUtf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string repaired;
  repaired.reserve(text.size());
  size_t copied = 0;
  for (size_t i = firstNonAscii(text, 0); i < text.size(); i = firstNonAscii(text, i)) {
    const Utf8Sequence sequence = sequenceAt(text, i);
    if (!sequence.complete) {
      // Good text is copied in whole runs: for "a", FF, "b" this appends "a" and then the mark,
      // and "b" follows after the loop.
      repaired.append(text.substr(copied, i - copied));
      repaired.append(kReplacement);
      copied = i + sequence.length;
    }
    i += sequence.length;
  }
  repaired.append(text.substr(copied));
  return repaired;
}

bool holdsOnlyValidUtf8(const nlohmann::json& value) {
  // A list of pointers into `value`, so that deep nesting cannot exhaust the call stack. Binary
  // values match none of the cases below and pass.
  std::vector<const nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    const nlohmann::json& item = *pending.back();
    pending.pop_back();
    if (item.is_string() && !isValidUtf8(item.get_ref<const std::string&>())) return false;
    if (item.is_object()) {
      for (auto it = item.begin(); it != item.end(); ++it) {
        if (!isValidUtf8(it.key())) return false;
        pending.push_back(&it.value());
      }
    } else if (item.is_array()) {
      for (const nlohmann::json& element : item) pending.push_back(&element);
    }
  }
  return true;
}

std::string_view utf8PrefixWithin(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // Steps back from the middle of a character to its first byte: "caf\xC3\xA9" within 4 bytes
  // starts at A9, moves to C3 and gives "caf".
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace foundation
