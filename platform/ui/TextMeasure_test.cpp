/*
 * Tests text measuring and the UTF-8 decoding beneath it, with wide characters that are exactly
 * one point size wide so that results can be worked out by hand.
 */
#include "platform/ui/TextMeasure.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/ui/internal/Utf8.h"

namespace ui {
namespace {

TEST(TextMeasureTest, WidthsAreDeterministicAndFollowScriptSizeAndWeight) {
  Font regular = Font::systemFont(14);
  double latin = textWidth("abcd", regular);
  double cjk = textWidth("拦截广告", regular);
  EXPECT_GT(cjk, latin);
  EXPECT_DOUBLE_EQ(cjk, 4 * 14.0);
  EXPECT_DOUBLE_EQ(textWidth("拦截广告", Font::systemFont(28)), 2 * cjk);
  EXPECT_GT(textWidth("拦截广告", Font::systemFont(14, FontWeight::semibold)), cjk);
  EXPECT_EQ(textWidth("", regular), 0);
}

TEST(TextMeasureTest, LinesBreakAtNewlinesAndAtTheWidth) {
  Font font = Font::systemFont(10);
  // The longest line holds two characters of 10, so the width is 20; two lines of 12 make 24.
  EXPECT_EQ(boundingRect("中中\n中", {INFINITY, INFINITY}, font), (Rect{0, 0, 20, 24}));
  // Two characters take 20 and a third would need 30, so five break into 2, 2 and 1: three lines
  // of 12.
  EXPECT_EQ(boundingRect("中中中中中", {25, INFINITY}, font), (Rect{0, 0, 20, 36}));
}

TEST(Utf8Test, MalformedBytesCountAsReplacementCharacters) {
  struct Case {
    std::string text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"a中", {U'a', U'中'}},
      {"\xE4\xB8", {0xFFFD, 0xFFFD}},              // cut short
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"\xF0\x9F\x98\x80", {0x1F600}},
  };
  for (const Case& c : cases) EXPECT_EQ(internal::decodeUtf8(c.text), c.expected) << c.text;
  // Splitting keeps a malformed byte as it is, while decoding replaces it.
  EXPECT_EQ(internal::splitCharacters("a中\xE4"), (std::vector<std::string>{"a", "中", "\xE4"}));
}

}  // namespace
}  // namespace ui
