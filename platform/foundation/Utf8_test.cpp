/*
 * Feeds well-formed, cut-off and forbidden byte sequences to the UTF-8 check and repair, and ASCII
 * and non-ASCII text to the ASCII check.
 */
#include "platform/foundation/Utf8.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(Utf8Test, ReplacesEachIllFormedSequenceOnce) {
  // Literals such as "a\xFF" "b" are split because the hex escape would otherwise take the b as
  // another digit.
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
    const std::string shown = ::testing::PrintToString(std::string(c.text));
    EXPECT_EQ(repairUtf8(c.text), c.repaired) << shown;
    // A text is valid exactly when repairing leaves it unchanged.
    EXPECT_EQ(isValidUtf8(c.text), c.text == c.repaired) << shown;
    EXPECT_TRUE(isValidUtf8(repairUtf8(c.text))) << shown;
  }
}

TEST(AsciiTest, LooksAtEveryByte) {
  EXPECT_TRUE(isAscii(""));
  EXPECT_TRUE(isAscii(std::string(100, '\x7F')));
  // The odd byte is the 101st, past twelve steps of eight bytes, so the byte-by-byte tail has to
  // find it.
  EXPECT_FALSE(isAscii(std::string(100, 'a') + "\x80"));
  EXPECT_FALSE(isAscii("\xC3\xA9" + std::string(100, 'a')));
}

}  // namespace
}  // namespace foundation
