/*
 * Resolves each themed colour for both appearances and compares it with a plain colour built from
 * the expected hex value.
 */
#include "Brenvik/Util/ThemeColors.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

TEST(ThemeColorsTest, FollowTheAppearance) {
  struct Case {
    std::function<ui::Color()> color;
    uint32_t light;
    uint32_t dark;
  };
  const std::vector<Case> cases = {
      {ThemeColors::background, 0xF7F7F7, 0x090A1E},
      {ThemeColors::text, 0x000000, 0xFFFFFF},
      {ThemeColors::card, 0xFFFFFF, 0x1A1A2E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.light);
    ui::Color color = c.color();
    // Both expectations read light(): the hex value changes between them, not the side of the
    // expected colour.
    EXPECT_EQ(color.resolved(ui::UserInterfaceStyle::light), ui::Color::hex(c.light).light());
    EXPECT_EQ(color.resolved(ui::UserInterfaceStyle::dark), ui::Color::hex(c.dark).light());
  }
}

}  // namespace
}  // namespace brenvik
