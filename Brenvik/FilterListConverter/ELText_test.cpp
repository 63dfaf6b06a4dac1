#include "Brenvik/FilterListConverter/ELText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  enumerateLines(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(ELTextEnumerateLines, SplitsAtEveryLineTerminator) {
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
    EXPECT_EQ(linesOf(c.text), c.lines) << testing::PrintToString(std::string(c.text));
  }
}

TEST(ELTextUtf8, ReplacesEachIllFormedSequenceOnce) {
  const struct {
    std::string_view text;
    std::string_view repaired;
  } cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE4\xBE\x8B \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xBE\x8B \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xE4\xBE" "x", "\xEF\xBF\xBD" "x"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"12345678\xFF" "12345678", "12345678\xEF\xBF\xBD" "12345678"},
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.text));
    EXPECT_EQ(repairUtf8(c.text), c.repaired) << shown;
    EXPECT_EQ(isValidUtf8(c.text), c.text == c.repaired) << shown;
    EXPECT_TRUE(isValidUtf8(repairUtf8(c.text))) << shown;
  }
}

TEST(ELTextAscii, LooksAtEveryByte) {
  EXPECT_TRUE(isAscii(""));
  EXPECT_TRUE(isAscii(std::string(100, '\x7F')));
  EXPECT_FALSE(isAscii(std::string(100, 'a') + "\x80"));
  EXPECT_FALSE(isAscii("\xC3\xA9" + std::string(100, 'a')));
  EXPECT_EQ(asciiLowercased("Example.COM-\xC3\x89"), "example.com-\xC3\x89");
}

}  // namespace
}  // namespace brenvik
