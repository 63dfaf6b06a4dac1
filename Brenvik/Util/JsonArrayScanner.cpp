/*
 * Validates a JSON array in one forward pass, counting its elements and handing a copy without
 * whitespace between tokens to a sink. A single cursor moves through the text, and a stack of open
 * containers takes the place of recursion. The bytes from chunkStart_ to the cursor are those not
 * yet written; they are flushed where whitespace or the final bracket interrupts them. A failing
 * step returns false up to run(), which then gives no count, so output already in the sink has to
 * be discarded.
 */
#include "Brenvik/Util/JsonArrayScanner.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brenvik {
namespace {

// Sorts the bytes inside a string: kPlain bytes are skipped in bulk, and the others each lead to a
// branch of scanString.
enum ByteClass : uint8_t { kPlain, kQuote, kBackslash, kControl, kNonAscii };

constexpr std::array<uint8_t, 256> makeStringByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20) {
      classes[c] = kControl;
    } else if (c == '"') {
      classes[c] = kQuote;
    } else if (c == '\\') {
      classes[c] = kBackslash;
    } else if (c >= 0x80) {
      classes[c] = kNonAscii;
    } else {
      classes[c] = kPlain;
    }
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kStringByteClasses = makeStringByteClasses();

// Just the four characters JSON allows between tokens; isspace would also take form feeds and
// vertical tabs.
bool isJsonWhitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Good for one run: the cursor and the count are not reset. It points into the caller's text,
// which must outlive it, as must the sink.
class Scanner {
 public:
  Scanner(std::string_view text, JsonChunkSink* sink)
      : p_(text.data()), end_(text.data() + text.size()), sink_(sink) {}

  std::optional<size_t> run() {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(p_, end_ - p_).starts_with(kByteOrderMark)) p_ += kByteOrderMark.size();
    skipWhitespace();
    if (p_ == end_ || *p_ != '[') return std::nullopt;
    ++p_;
    skipWhitespace();
    // Set after the opening bracket and its whitespace, so neither reaches the sink.
    chunkStart_ = p_;
    stack_.push_back(kInArray);
    if (!scanContents()) return std::nullopt;
    skipWhitespace();
    if (p_ != end_) return std::nullopt;
    return count_;
  }

 private:
  enum Container : uint8_t { kInArray, kInObject };

  // Scans from just inside the top-level array to just past its closing bracket.
  bool scanContents() {
    // An empty array leaves before the loop counts a value, which is how "[]" gives 0.
    if (consume(']')) {
      stack_.pop_back();
      return true;
    }
    for (;;) {
      // A value begins here.
      if (stack_.size() == 1) ++count_;
      if (p_ == end_) return false;
      // Here break means a whole value was passed and the closing loop takes over; continue means
      // a container was opened and its first inner value is due.
      switch (*p_) {
        case '{':
          ++p_;
          stack_.push_back(kInObject);
          skipWhitespaceBetweenTokens();
          if (consume('}')) {
            stack_.pop_back();
            break;
          }
          if (!scanMemberName()) return false;
          continue;
        case '[':
          ++p_;
          stack_.push_back(kInArray);
          skipWhitespaceBetweenTokens();
          if (consume(']')) {
            stack_.pop_back();
            break;
          }
          continue;
        case '"':
          if (!scanString()) return false;
          break;
        case 't':
          if (!scanLiteral("true")) return false;
          break;
        case 'f':
          if (!scanLiteral("false")) return false;
          break;
        case 'n':
          if (!scanLiteral("null")) return false;
          break;
        default:
          // Whatever starts no other value lands here, so the bracket after the comma in "[1,]" is
          // refused as a number without digits.
          if (!scanNumber()) return false;
          break;
      }
      // A value ended: close containers until another value is due.
      for (;;) {
        skipWhitespaceBetweenTokens();
        if (p_ == end_) return false;
        // The closer must match the innermost open container, so "[1}" is refused.
        const char closer = stack_.back() == kInArray ? ']' : '}';
        if (*p_ == ',') {
          ++p_;
          skipWhitespaceBetweenTokens();
          if (stack_.back() == kInObject && !scanMemberName()) return false;
          // Leaves only the closing loop; the outer loop then reads the next value.
          break;
        }
        if (*p_ != closer) return false;
        // The top-level bracket is flushed up to but not included, then the scan is done.
        if (stack_.size() == 1) {
          flushChunk();
          ++p_;
          stack_.pop_back();
          return true;
        }
        ++p_;
        // The closed container was itself a value, so the loop goes round again: in "[[1]]" the
        // second bracket closes the outer array.
        stack_.pop_back();
      }
    }
  }

  // `"name" :` followed by whitespace, leaving the cursor at the member's value.
  bool scanMemberName() {
    // Also refuses a trailing comma in an object, where a brace stands in place of the next name.
    if (p_ == end_ || *p_ != '"' || !scanString()) return false;
    skipWhitespaceBetweenTokens();
    if (!consume(':')) return false;
    skipWhitespaceBetweenTokens();
    return true;
  }

  bool scanString() {
    ++p_;  // opening quote
    for (;;) {
      skipPlainStringBytes();
      if (p_ == end_) return false;
      // The skip above stops only at a byte that is not plain, so the default case can only be a
      // control character.
      switch (kStringByteClasses[static_cast<uint8_t>(*p_)]) {
        case kQuote:
          ++p_;
          return true;
        case kBackslash:
          if (!scanEscape()) return false;
          break;
        case kNonAscii:
          if (!scanUtf8Sequence()) return false;
          break;
        default:
          return false;  // unescaped control character
      }
    }
  }

  // Moves past the string bytes that stand for themselves, eight at a time while no quote,
  // backslash, control character or non-ASCII byte is among them.
  void skipPlainStringBytes() {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr uint64_t kOnes = 0x0101010101010101;
      constexpr uint64_t kHighBits = 0x8080808080808080;
      // The high bit of each byte below `limit`; exact for the lowest such byte.
      const auto below = [](uint64_t bytes, uint8_t limit) { return (bytes - kOnes * limit) & ~bytes & kHighBits; };
      // The last bytes, fewer than eight, are left to the table loop below, which does all the
      // work on big-endian machines.
      while (end_ - p_ >= 8) {
        uint64_t bytes;
        // A copy, because the cursor may stand at an address not aligned for a 64-bit read.
        std::memcpy(&bytes, p_, sizeof bytes);
        // The XOR turns a sought character into a zero byte, which the test for bytes below 1 then
        // flags.
        const uint64_t special = below(bytes ^ (kOnes * '"'), 1) | below(bytes ^ (kOnes * '\\'), 1) |
                                 below(bytes, 0x20) | (bytes & kHighBits);
        if (special != 0) {
          // The first byte in the text is the lowest in the word. With a quote as third byte the
          // lowest flag is bit 23, and 23 / 8 = 2 bytes are skipped.
          p_ += std::countr_zero(special) / 8;
          return;
        }
        p_ += 8;
      }
    }
    while (p_ != end_ && kStringByteClasses[static_cast<uint8_t>(*p_)] == kPlain) ++p_;
  }

  bool scanEscape() {
    ++p_;
    if (p_ == end_) return false;
    switch (*p_++) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    int unit = scanHexQuad();
    if (unit < 0) return false;
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      int low = scanHexQuad();
      // A malformed quad comes back as -1 and fails the same range check.
      if (low < 0xDC00 || low > 0xDFFF) return false;
    }
    return true;
  }

  // Returns -1 for a short or non-hex quad and moves the cursor only on success. "00e9" gives 14 *
  // 16 + 9 = 233.
  int scanHexQuad() {
    if (end_ - p_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = hexValue(p_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    p_ += 4;
    return value;
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlongs, surrogates or values past
  // U+10FFFF).
  bool scanUtf8Sequence() {
    const auto byte = [this](ptrdiff_t i) { return static_cast<uint8_t>(p_[i]); };
    const auto continuation = [&](ptrdiff_t i) { return (byte(i) & 0xC0) == 0x80; };
    const uint8_t lead = byte(0);
    const ptrdiff_t available = end_ - p_;
    // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (available < 2 || !continuation(1)) return false;
      p_ += 2;
      return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
      if (available < 3 || !continuation(1) || !continuation(2)) return false;
      // The second byte's range depends on the lead: after 0xE0 lower values are overlong, after
      // 0xED higher ones encode surrogates.
      if (lead == 0xE0 && byte(1) < 0xA0) return false;
      if (lead == 0xED && byte(1) >= 0xA0) return false;
      p_ += 3;
      return true;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      if (available < 4 || !continuation(1) || !continuation(2) || !continuation(3)) return false;
      if (lead == 0xF0 && byte(1) < 0x90) return false;
      // F4 90 80 80 would be U+110000, one past the last code point.
      if (lead == 0xF4 && byte(1) >= 0x90) return false;
      p_ += 4;
      return true;
    }
    return false;
  }

  bool scanNumber() {
    consume('-');
    if (p_ == end_ || !isDigit(*p_)) return false;
    // A leading zero ends the integer part. In "01" the 1 is left over, and the closing loop
    // refuses it.
    if (*p_ == '0') {
      ++p_;
    } else {
      skipDigits();
    }
    if (consume('.')) {
      if (p_ == end_ || !isDigit(*p_)) return false;
      skipDigits();
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      // Takes one sign at most, so "1e+-2" fails at the digit check.
      if (!consume('+')) consume('-');
      if (p_ == end_ || !isDigit(*p_)) return false;
      skipDigits();
    }
    return true;
  }

  void skipDigits() {
    while (p_ != end_ && isDigit(*p_)) ++p_;
  }

  // Matches a prefix only; in "[truex]" the x is refused afterwards, being neither comma nor
  // closer.
  bool scanLiteral(std::string_view literal) {
    if (!std::string_view(p_, end_ - p_).starts_with(literal)) return false;
    p_ += literal.size();
    return true;
  }

  bool consume(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  void skipWhitespace() {
    while (p_ != end_ && isJsonWhitespace(*p_)) ++p_;
  }

  // Inside the top-level array: whitespace is cut out of the text passed to the sink.
  void skipWhitespaceBetweenTokens() {
    // Without whitespace the chunk stays open and tokens run together. "[1, 2 ,3]" reaches the
    // sink as "1,", "2" and ",3".
    if (p_ == end_ || !isJsonWhitespace(*p_)) return;
    flushChunk();
    skipWhitespace();
    chunkStart_ = p_;
  }

  // Sends no empty chunks. With no sink it only moves the start, and the scan just validates and
  // counts.
  void flushChunk() {
    if (sink_ != nullptr && p_ != chunkStart_) sink_->write(std::string_view(chunkStart_, p_ - chunkStart_));
    chunkStart_ = p_;
  }

  const char* p_;
  const char* const end_;
  const char* chunkStart_ = nullptr;
  JsonChunkSink* const sink_;
  // Innermost container last. It lives on the heap, so deep nesting costs memory and not call
  // stack.
  std::vector<Container> stack_;
  size_t count_ = 0;
};

}  // namespace

std::optional<size_t> scanJsonArray(std::string_view text, JsonChunkSink* sink) {
  return Scanner(text, sink).run();
}

}  // namespace brenvik
