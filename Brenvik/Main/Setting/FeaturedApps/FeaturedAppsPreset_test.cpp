/*
 * Checks how the preset document is read into a style, into app names and into store identifiers.
 * The style and identifier tests run tables of small documents against the expected result, while
 * the names test reads one document in two languages. Most of the weight lies on unusable input,
 * which has to leave the style as it was or drop the entry without disturbing its neighbours.
 */
#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsPreset.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik::featured_apps {
namespace {

using nlohmann::json;

// A style with every value away from its default, so that a kept value shows.
Style current() {
  // Each value differs from the one in Style, so a field wrongly reset to its default fails the
  // comparison. The four insets differ from one another too, which exposes swapped sides.
  Style style;
  style.insets = {1, 2, 3, 4};
  style.rowHeight = 44;
  style.fontSize = 13;
  style.titleColor = hollin::UIColor(0x123456, 1.0);
  style.tableBackgroundColor = hollin::UIColor(0x654321, 1.0);
  style.iconSize = 30;
  style.cornerRadius = 6;
  return style;
}

// Cases that expect plain current() are those whose document holds nothing usable; the others
// state just the fields that change.
TEST(FeaturedAppsPresetTest, UsableValuesChangeTheStyleAndOthersKeepIt) {
  struct Case {
    const char* name;
    json preset;
    Style expected;
  };
  // Builds an expected style from current() and one change, so a case also asserts that the fields
  // it does not mention are kept.
  auto with = [](auto change) {
    Style style = current();
    change(style);
    return style;
  };
  // The colour "1000000" is read as hexadecimal, one above the limit of 0xFFFFFF. The font size
  // 0.1 is expected as the float's value, which differs from the double 0.1.
  const Case cases[] = {
      {"four insets", {{"insets", {5, 6, 7, 8}}}, with([](Style& s) { s.insets = {5, 6, 7, 8}; })},
      {"three insets", {{"insets", {5, 6, 7}}}, current()},
      {"five insets", {{"insets", {5, 6, 7, 8, 9}}}, current()},
      {"a negative inset", {{"insets", {5, -6, 7, 8}}}, current()},
      {"an inset that is text", {{"insets", {5, "6", 7, 8}}}, current()},
      {"insets not an array", {{"insets", 5}}, current()},
      {"row height", {{"rowHeight", 60}}, with([](Style& s) { s.rowHeight = 60; })},
      {"row height as text", {{"rowHeight", "60"}}, current()},
      {"negative row height", {{"rowHeight", -1}}, current()},
      {"row height beyond a float", {{"rowHeight", 1e300}}, current()},
      {"no row height", json::object(), current()},
      {"font, icon and corner",
       {{"fontSize", 18.5}, {"iconSize", 40}, {"cornerRadius", 0}},
       with([](Style& s) {
         // 18.5 is exact in a 32-bit float, so it survives the narrowing unchanged. The corner
         // radius of 0 must replace the 6, as only negative numbers are refused.
         s.fontSize = 18.5;
         s.iconSize = 40;
         s.cornerRadius = 0;
       })},
      {"a float's precision", {{"fontSize", 0.1}}, with([](Style& s) { s.fontSize = static_cast<float>(0.1); })},
      {"colours with and without 0x",
       {{"titleColor", "0xFF8800"}, {"backgroundColor", "ff8800"}},
       with([](Style& s) { s.titleColor = s.tableBackgroundColor = hollin::UIColor(0xFF8800, 1.0); })},
      {"a signed colour", {{"titleColor", "+0x0000ff"}}, with([](Style& s) { s.titleColor = hollin::UIColor(0xFF, 1.0); })},
      {"a number sign", {{"titleColor", "#fff"}}, current()},
      {"only 0x", {{"titleColor", "0x"}}, current()},
      {"not hexadecimal", {{"titleColor", "zz"}}, current()},
      {"more than RGB", {{"titleColor", "1000000"}}, current()},
      {"a negative colour", {{"backgroundColor", "-1"}}, current()},
      {"a colour that is a number", {{"backgroundColor", 255}}, current()},
      {"not an object", json::array({1, 2}), current()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh current(), so no result carries over to the next.
    Style style = styleFromPreset(c.preset, current());
    // Compared field by field, although Style has an equality operator, so that a failure shows
    // which field is wrong.
    EXPECT_EQ(style.insets, c.expected.insets);
    EXPECT_EQ(style.rowHeight, c.expected.rowHeight);
    EXPECT_EQ(style.fontSize, c.expected.fontSize);
    EXPECT_EQ(style.titleColor, c.expected.titleColor);
    EXPECT_EQ(style.tableBackgroundColor, c.expected.tableBackgroundColor);
    EXPECT_EQ(style.iconSize, c.expected.iconSize);
    EXPECT_EQ(style.cornerRadius, c.expected.cornerRadius);
  }
}

// Pins the values a list has when no preset has changed them.
TEST(FeaturedAppsPresetTest, TheDefaultStyle) {
  const Style style;
  EXPECT_EQ(style.insets, ui::EdgeInsets{});
  EXPECT_EQ(style.rowHeight, 50);
  EXPECT_EQ(style.fontSize, 16);
  EXPECT_EQ(style.titleColor, ui::Color::dynamic(ui::Color::black(), ui::Color::whiteColor()));
  EXPECT_EQ(style.tableBackgroundColor, ui::Color::clear());
  EXPECT_EQ(style.iconSize, 28);
  EXPECT_EQ(style.cornerRadius, 0);
}

TEST(FeaturedAppsPresetTest, NamesComeFromTheLanguageThenOthersAndAnEmptyNameIsNone) {
  // The apps under "1" to "5" cover a plain name, an empty one, a missing language, a name that is
  // not text and an empty fallback. "apps" and "insets" are there to show that arrays yield no
  // name.
  const json preset = {
      {"apps", {"1", "2"}},
      {"1", {{"zh-Hans", "中文名"}, {"others", "Other"}}},
      {"2", {{"zh-Hans", ""}, {"others", "Not used"}}},
      {"3", {{"others", "Fallback"}}},
      {"4", {{"zh-Hans", 7}, {"others", "Not text"}}},
      {"5", {{"others", ""}}},
      {"insets", {0, 0, 0, 0}},
  };
  // "2" is absent because its empty Chinese name ends the search before "others" is tried. "4"
  // does reach "others", since 7 is not text.
  EXPECT_EQ(appNames(preset, "zh-Hans"), (std::map<std::string, std::string>{
                                             {"1", "中文名"}, {"3", "Fallback"}, {"4", "Not text"}}));
  // No app has an "en" entry, so all of them fall back to "others"; "2" now gets the name it was
  // denied above, and "5" is still dropped for being empty.
  EXPECT_EQ(appNames(preset, "en"), (std::map<std::string, std::string>{
                                        {"1", "Other"}, {"2", "Not used"}, {"3", "Fallback"}, {"4", "Not text"}}));
  // The text becomes a JSON string, a document with no members to walk through.
  EXPECT_TRUE(appNames("not an object", "en").empty());
}

// The identifiers go into the lookup's query as they are, so a text with a character such as "&"
// or "," must not get through.
TEST(FeaturedAppsPresetTest, OnlyIdentifiersOfDigitsAreLookedUp) {
  struct Case {
    json preset;
    std::vector<std::string> identifiers;
  };
  // "007" keeps its zeros because texts are never turned into numbers. In the second case the
  // usable "42" and "9" stand at either end, which shows that a bad entry is skipped and does not
  // stop the list.
  const Case cases[] = {
      {{{"apps", {"123", 456, "007"}}}, {"123", "456", "007"}},
      {{{"apps", {"42", "12&country=ru", "3#4", "5 6", "", -5, 1.5, true, nullptr, json::object(), "9"}}}, {"42", "9"}},
      {{{"apps", {"a,b"}}}, {}},
      {{{"apps", json::array()}}, {}},
      {{{"apps", "123"}}, {}},
      {json::object(), {}},
      {nullptr, {}},
  };
  // The document is printed on failure, as these cases carry no name.
  for (const Case& c : cases) EXPECT_EQ(appIdentifiers(c.preset), c.identifiers) << c.preset.dump();
}

}  // namespace
}  // namespace brenvik::featured_apps
