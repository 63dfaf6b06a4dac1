#include "Brenvik/FilterListConverter/ELFilterParser.h"

#include <array>

namespace brenvik {
namespace {

constexpr std::string_view kDomainAnchor = R"(^(?:[^:/?#]+:)?(?://(?:[^/?#]*\.)?)?)";
constexpr std::string_view kSeparator = R"([\?\/\-_:])";
constexpr std::string_view kSeparatorOrEnd = R"(([\?\/\-_:].*)?$)";

// Characters that come out with a backslash in front of them: in a filter only "*", "^" and "|"
// are special, so every character that a url-filter reads as syntax stands for itself.
constexpr bool isEscaped(char c) {
  return c == '.' || c == '?' || c == '+' || c == '|' || c == '[' || c == ']' || c == '(' || c == ')';
}

// Characters the conversion rewrites, looked up for each character of a pattern.
constexpr auto kSpecial = [] {
  std::array<bool, 256> special{};
  for (int c = 0; c < 256; ++c) {
    const auto character = static_cast<char>(c);
    special[c] = isEscaped(character) || character == '\\' || character == '*' || character == '^';
  }
  return special;
}();

bool isSpecial(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

}  // namespace

// The conversion is a series of textual rewrites: escape ".", "?", "+", "[", "]", "(" and ")";
// wrap the pattern in "*" unless it is anchored or already open at that end; expand "*" to ".*";
// turn a final "^" into an optional separator tail and the other "^" into a separator; replace a
// leading "||" by the domain anchor, a leading "|" by "^" and a final "|" by "$"; escape the other
// "|"; and finally halve every run of backslashes. The rewrites touch disjoint characters, so they
// are done here in one pass; a run of backslashes is halved (rounding up) together with the escape
// that follows it.
std::string ELFilterParser::convertFilter(std::string_view pattern) {
  if (pattern.empty()) return ".*";

  size_t begin = 0;
  std::string converted;
  converted.reserve(pattern.size() * 2 + kDomainAnchor.size() + kSeparatorOrEnd.size());
  if (pattern.starts_with("||")) {
    converted.append(kDomainAnchor);
    begin = 2;
  } else if (pattern.front() == '|') {
    converted.push_back('^');
    begin = 1;
  } else if (pattern.front() != '*') {
    converted.append(".*");
  }

  const char last = pattern.back();
  const bool endsWithAnchor = last == '|' && pattern.size() - 1 >= begin;
  const bool endsWithSeparator = last == '^';
  const size_t end = (endsWithAnchor || endsWithSeparator) ? pattern.size() - 1 : pattern.size();

  for (size_t i = begin; i < end;) {
    const char c = pattern[i];
    if (c == '\\') {
      size_t run = 0;
      while (i + run < end && pattern[i + run] == '\\') ++run;
      i += run;
      const bool escapes = i < end && isEscaped(pattern[i]);
      converted.append((run + (escapes ? 1 : 0) + 1) / 2, '\\');
      if (escapes) converted.push_back(pattern[i++]);
      continue;
    }
    if (isEscaped(c)) {
      converted.push_back('\\');
      converted.push_back(c);
    } else if (c == '*') {
      converted.append(".*");
    } else if (c == '^') {
      converted.append(kSeparator);
    } else {
      // The run of characters that stand for themselves, in one piece.
      size_t plain = i + 1;
      while (plain < end && !isSpecial(pattern[plain])) ++plain;
      converted.append(pattern.substr(i, plain - i));
      i = plain;
      continue;
    }
    ++i;
  }

  if (endsWithSeparator) {
    converted.append(kSeparatorOrEnd);
  } else if (endsWithAnchor) {
    converted.push_back('$');
  } else if (last != '*' && last != '|') {
    converted.append(".*");
  }
  return converted;
}

}  // namespace brenvik
