#include "platform/safari/internal/UrlFilterSyntax.h"

#include <array>
#include <climits>
#include <cstddef>

namespace safari::internal {
namespace {

constexpr unsigned kUnbounded = UINT_MAX;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAscii(unsigned value) { return value < 0x80; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `count` hex digits at `from`; none when they are not all there.
bool readHex(std::string_view pattern, size_t from, size_t count, unsigned& value) {
  if (from + count > pattern.size()) return false;
  value = 0;
  for (size_t k = 0; k < count; ++k) {
    const int digit = hexValue(pattern[from + k]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Decimal digits at `i`, saturating instead of overflowing.
unsigned readNumber(std::string_view pattern, size_t& i) {
  unsigned value = 0;
  for (; i < pattern.size() && isDigit(pattern[i]); ++i) {
    const unsigned digit = static_cast<unsigned>(pattern[i] - '0');
    value = value > (kUnbounded - digit) / 10 ? kUnbounded : value * 10 + digit;
  }
  return value;
}

// A legacy octal escape at `i`: three octal digits at most when the first is 0 to 3, else two, so
// "\400" is "\40" and "0". At most 0377.
unsigned readOctal(std::string_view pattern, size_t& i) {
  const size_t most = pattern[i] <= '3' ? 3 : 2;
  unsigned value = 0;
  for (size_t read = 0; read < most && i < pattern.size() && isOctalDigit(pattern[i]); ++read, ++i) {
    value = value * 8 + static_cast<unsigned>(pattern[i] - '0');
  }
  return value;
}

// Reads the escape that starts at `i` as one character, inside a set or not; false when Safari
// refuses it (built-in classes, word boundaries, non-ASCII) or it ends the text.
bool readEscape(std::string_view pattern, size_t& i, bool inSet, unsigned& value) {
  if (i + 1 >= pattern.size()) return false;
  const char c = pattern[i + 1];
  const char after = i + 2 < pattern.size() ? pattern[i + 2] : '\0';
  switch (c) {
    case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
      return false;
    case 'b':
      value = 0x08;  // a backspace in a set, a word boundary outside
      i += 2;
      return inSet;
    case 'B':
      value = 'B';
      i += 2;
      return inSet;
    case 'f': value = '\f'; i += 2; return true;
    case 'n': value = '\n'; i += 2; return true;
    case 'r': value = '\r'; i += 2; return true;
    case 't': value = '\t'; i += 2; return true;
    case 'v': value = '\v'; i += 2; return true;
    case 'c':
      if (isLetter(after) || (inSet && (isDigit(after) || after == '_'))) {
        value = static_cast<unsigned>(after) % 32;
        i += 3;
      } else {
        value = '\\';  // the backslash alone; the "c" is read next
        i += 1;
      }
      return true;
    case 'x':
    case 'u': {
      const size_t digits = c == 'x' ? 2 : 4;
      if (!readHex(pattern, i + 2, digits, value)) {
        value = static_cast<unsigned char>(c);
        i += 2;
        return true;
      }
      i += 2 + digits;
      return isAscii(value);
    }
    default:
      break;
  }
  if (isDigit(c)) {  // Safari allows no back-reference, so "\1" is octal even after a group
    ++i;
    if (c == '8' || c == '9') {
      value = static_cast<unsigned char>(c);
      ++i;
      return true;
    }
    value = readOctal(pattern, i);
    return isAscii(value);
  }
  value = static_cast<unsigned char>(c);  // an identity escape
  i += 2;
  return isAscii(value);
}

// One character of a set at `i`: literal or escaped.
bool readSetCharacter(std::string_view pattern, size_t& i, unsigned& value) {
  if (pattern[i] == '\\') return readEscape(pattern, i, true, value);
  value = static_cast<unsigned char>(pattern[i++]);
  return isAscii(value);
}

// The set that opens at `i`: "[" and an optional "^", one or more characters or ranges, "]".
bool readSet(std::string_view pattern, size_t& i) {
  ++i;
  if (i < pattern.size() && pattern[i] == '^') ++i;
  if (i < pattern.size() && pattern[i] == ']') return false;  // an empty set
  while (i < pattern.size()) {
    if (pattern[i] == ']') {
      ++i;
      return true;
    }
    unsigned low = 0;
    if (!readSetCharacter(pattern, i, low)) return false;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      unsigned high = 0;
      if (!readSetCharacter(pattern, i, high) || high < low) return false;
    }
  }
  return false;  // unterminated
}

// A counted repetition at `i`: "{m}", "{m,}" or "{m,n}"; false for a "{" that is a literal.
bool readCount(std::string_view pattern, size_t& i, unsigned& least, unsigned& most) {
  size_t j = i + 1;
  if (j >= pattern.size() || !isDigit(pattern[j])) return false;
  least = readNumber(pattern, j);
  most = least;
  if (j < pattern.size() && pattern[j] == ',') {
    ++j;
    most = j < pattern.size() && isDigit(pattern[j]) ? readNumber(pattern, j) : kUnbounded;
  }
  if (j >= pattern.size() || pattern[j] != '}') return false;
  i = j + 1;
  return true;
}

// ASCII characters that stand for themselves (or "." for any), read in runs.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  constexpr std::string_view kSyntax = "^|$()[?*+{\\";
  for (int c = 0; c < 0x80; ++c) plain[c] = kSyntax.find(static_cast<char>(c)) == std::string_view::npos;
  return plain;
}();

// "?", "*" and "+" spelled as counts.
bool isSimpleQuantifier(unsigned least, unsigned most) {
  return (least == 0 && most == 1) || (least <= 1 && most == kUnbounded);
}

}  // namespace

bool isSupportedUrlFilter(std::string_view pattern) {
  if (pattern.empty()) return false;
  size_t i = pattern.front() == '^' ? 1 : 0;
  size_t depth = 0;
  bool quantifiable = false;  // whether a quantifier may follow here
  auto endQuantifier = [&] {
    if (i < pattern.size() && pattern[i] == '?') ++i;  // the lazy form
    quantifiable = false;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    switch (c) {
      case '^':
      case '|':
        return false;
      case '$':
        if (i + 1 != pattern.size() || depth != 0) return false;
        ++i;
        quantifiable = false;
        break;
      case '(':
        if (i + 1 < pattern.size() && pattern[i + 1] == '?') {
          if (i + 2 >= pattern.size() || pattern[i + 2] != ':') return false;  // lookaround, named groups
          i += 3;
        } else {
          i += 1;
        }
        ++depth;
        quantifiable = false;
        break;
      case ')':
        if (depth == 0) return false;
        --depth;
        ++i;
        quantifiable = true;
        break;
      case '[':
        if (!readSet(pattern, i)) return false;
        quantifiable = true;
        break;
      case '?':
      case '*':
      case '+':
        if (!quantifiable) return false;
        ++i;
        endQuantifier();
        break;
      case '{': {
        unsigned least = 0;
        unsigned most = 0;
        if (!readCount(pattern, i, least, most)) {
          ++i;  // a literal "{"
          quantifiable = true;
          break;
        }
        if (!quantifiable || most < least || !isSimpleQuantifier(least, most)) return false;
        endQuantifier();
        break;
      }
      case '\\': {
        unsigned value = 0;
        if (!readEscape(pattern, i, false, value)) return false;
        quantifiable = true;
        break;
      }
      default: {
        const size_t run = i;
        while (i < pattern.size() && kPlain[static_cast<unsigned char>(pattern[i])]) ++i;
        if (i == run) return false;  // not ASCII
        quantifiable = true;
      }
    }
  }
  return depth == 0;
}

}  // namespace safari::internal
