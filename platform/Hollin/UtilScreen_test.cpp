/*
 * Exercises the screen helpers with real controllers, views and a changeable device description.
 * The controller tests build up a hierarchy step by step and ask for the front-most one after each
 * change. The remaining tests alter the device or its appearance, or read back what was recorded.
 */
#include "platform/Hollin/UtilScreen.h"

#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/testing/ScreenTest.h"

namespace hollin {
namespace {

class UtilScreenTest : public ui::testing::ScreenTest {};

TEST_F(UtilScreenTest, TopViewControllerWalksPresentedTabsAndStacks) {
  auto filter = std::make_shared<ui::ViewController>();
  auto home = std::make_shared<ui::ViewController>();
  auto pushed = std::make_shared<ui::ViewController>();
  auto filterNav = std::make_shared<ui::NavigationController>(filter);
  auto homeNav = std::make_shared<ui::NavigationController>(home);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({filterNav, homeNav});
  // Selects the second tab, so a walk that took the first one would end at filter instead of home.
  tabs->setSelectedIndex(1);
  show(tabs);
  EXPECT_EQ(Util::topViewController(), home);

  homeNav->pushViewController(pushed, true);
  EXPECT_EQ(Util::topViewController(), pushed);

  // A presented stack on top of that, then a controller presented from its top.
  auto guide = std::make_shared<ui::ViewController>();
  auto guideNav = std::make_shared<ui::NavigationController>(guide);
  // The presenter sits inside a stack inside a tab, so the walk has to go through tabs, homeNav
  // and pushed before it finds guideNav and enters it.
  pushed->present(guideNav, true);
  EXPECT_EQ(Util::topViewController(), guide);
  auto alert = std::make_shared<ui::ViewController>();
  guide->present(alert, true);
  EXPECT_EQ(Util::topViewController(), alert);

  // Taken down from the top: first the alert, then the stack that presented it.
  alert->dismiss(true);
  guideNav->dismiss(true);
  tabs->setSelectedIndex(0);
  // The home tab still has pushed on its stack, but an unselected tab plays no part in the walk.
  EXPECT_EQ(Util::topViewController(), filter);
}

TEST_F(UtilScreenTest, TopViewControllerIsNeverNull) {
  ASSERT_NE(Util::topViewController(), nullptr);  // no key window
  // Shows a window whose root is null, the second way to reach the placeholder.
  show(nullptr);
  EXPECT_NE(Util::topViewController(), nullptr);  // a window without a root
}

TEST_F(UtilScreenTest, SafeAreaFactsFollowTheDevice) {
  struct Case {
    device::EdgeInsets insets;
    bool notch;
    bool bottom;
  } cases[] = {
      {{47, 0, 34, 0}, true, true},   // notched phone
      {{20, 0, 0, 0}, false, false},  // phone with a home button
      {{0, 0, 0, 0}, false, false},   // no insets at all
  };
  for (const Case& c : cases) {
    // Starts from the present description and changes only the insets, so the other device facts
    // stay as they were.
    device::Description d = device_->description();
    d.safeAreaInsets = c.insets;
    device_->setDescription(d);
    EXPECT_EQ(Util::hasTopNotch(), c.notch) << c.insets.top;
    EXPECT_EQ(Util::hasBottomSafeAreaInsets(), c.bottom) << c.insets.bottom;
    // Compares all four sides, which would reveal a mix-up in the conversion between the two inset
    // types.
    EXPECT_EQ(Util::safeAreaInsets(), (ui::EdgeInsets{c.insets.top, c.insets.left, c.insets.bottom, c.insets.right}));
  }
}

TEST_F(UtilScreenTest, GetColorFollowsTheAppearance) {
  // The same colour object is resolved before and after the switch, so it must hold both variants
  // and choose between them when asked.
  ui::Color color = Util::getColor(ui::Color::hex(0xF7F7F7), ui::Color::black());
  EXPECT_EQ(color.resolved(), ui::Color::hex(0xF7F7F7).light());
  setAppearance(device::Appearance::dark);
  EXPECT_EQ(color.resolved(), ui::Color::black().light());
}

TEST_F(UtilScreenTest, ShareWithFriendsIsRecordedWithItsAnchor) {
  auto anchor = std::make_shared<ui::View>();
  anchor->setAccessibilityIdentifier("shareRow");
  // The comment is not ASCII, so this also checks that the text reaches the record unchanged.
  Util::shareWithFriends("分享文案", anchor, "1234567890");
  auto records = device_->records("share");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].details["comment"], "分享文案");
  EXPECT_EQ(records[0].details["appID"], "1234567890");
  // The anchor's name joins the view's type and its accessibility identifier.
  EXPECT_EQ(records[0].details["anchor"], "View#shareRow");
}

}  // namespace
}  // namespace hollin
