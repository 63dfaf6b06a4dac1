/*
 * Checks how enumerateLines splits text and which letters asciiLowercased changes. linesOf()
 * collects the visited lines so that they can be compared as a list. One table covers the kinds of
 * terminator and their combinations, and a second test moves each terminator through a longer text
 * to reach every position within a word.
 */
#include "Brenvik/FilterListConverter/ELText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Copies each line into a string, because the views passed to the visitor point into `text`, which
// may be a temporary.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  enumerateLines(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(ELTextEnumerateLines, SplitsAtEveryLineTerminator) {
  // Literals are split after some escapes, as in "\x85" "b", because a hex escape would otherwise
  // swallow the following "b" as another digit. The text with a NUL needs its explicit length of
  // 5, or it would end at "a".
  const struct {
    std::string_view text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\xC2\x85" "b", {"a", "b"}},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", {"a", "b", "c"}},
      {"a\xE2\x80\xAA" "b", {"a\xE2\x80\xAA" "b"}},
      {"a\xC2", {"a\xC2"}},
      {"a\xE2\x80", {"a\xE2\x80"}},
      {std::string_view("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linesOf(c.text), c.lines) << ::testing::PrintToString(std::string(c.text));
  }
}

// Lines are split eight bytes at a time: a terminator, or a byte that only starts like one, is
// found wherever it falls in a word.
TEST(ELTextEnumerateLines, FindsTerminatorsAtEveryPositionOfALongText) {
  // Positions 0 to 23 cover three words of eight bytes. At least 7 bytes follow the terminator, so
  // the second line is not empty.
  for (size_t at = 0; at < 24; ++at) {
    const std::string before(at, 'a'), after(30 - at, 'b');
    for (std::string_view terminator : {"\n", "\r", "\r\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
      EXPECT_EQ(linesOf(before + std::string(terminator) + after), (std::vector<std::string>{before, after}))
          << at << ::testing::PrintToString(std::string(terminator));
    }
    // These share their first byte, or first two, with a real terminator, so the scan stops at
    // them and must go on without splitting.
    for (std::string_view lookalike : {"\xC2\x86", "\xE2\x80\xAA", "\xE2\x81\xA8"}) {
      const std::string text = before + std::string(lookalike) + after;
      EXPECT_EQ(linesOf(text), std::vector<std::string>{text}) << at;
    }
  }
}

TEST(ELTextAscii, LowercasesOnlyAsciiLetters) {
  // The last two bytes are an upper-case letter outside ASCII, which has to stay as it is.
  EXPECT_EQ(asciiLowercased("Example.COM-\xC3\x89"), "example.com-\xC3\x89");
}

}  // namespace
}  // namespace brenvik
