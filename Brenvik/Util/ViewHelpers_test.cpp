/*
 * Checks the controller search on a real window with tabs, navigation stacks and a presented
 * stack, and the label styling on labels that stand alone. The first test grows one hierarchy step
 * by step and asks again from the same tab controller after each change.
 */
#include "Brenvik/Util/ViewHelpers.h"

#include <memory>

#include <gtest/gtest.h>

#include "Brenvik/testing/InstalledAppTest.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

namespace brenvik {
namespace {

class TopMostControllerTest : public testing::InstalledAppTest {};

TEST_F(TopMostControllerTest, WalksPresentedTabsAndNavigationStacks) {
  EXPECT_EQ(topMostController(nullptr), nullptr);

  auto first = std::make_shared<ui::ViewController>();
  auto pushed = std::make_shared<ui::ViewController>();
  auto other = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(first);
  auto tabs = std::make_shared<ui::TabBarController>();
  // The first tab holds a different stack, so a search that ignored the selected index would end
  // at `other`.
  tabs->setViewControllers({std::make_shared<ui::NavigationController>(other), navigation});
  tabs->setSelectedIndex(1);
  // showRootScreen() hands root_ to the window, so the tabs must be stored there first.
  root_ = tabs;
  showRootScreen();
  EXPECT_EQ(topMostController(tabs), first);
  navigation->pushViewController(pushed, false);
  EXPECT_EQ(topMostController(tabs), pushed);

  auto presentedStackRoot = std::make_shared<ui::ViewController>();
  auto presented = std::make_shared<ui::NavigationController>(presentedStackRoot);
  tabs->present(presented, false);
  // The presented stack wins over the selected tab, where `pushed` is still visible, and the
  // search goes on into its root.
  EXPECT_EQ(topMostController(tabs), presentedStackRoot);

  auto plain = std::make_shared<ui::ViewController>();
  EXPECT_EQ(topMostController(plain), plain);
}

TEST(ApplyLineSpacingTest, StylesTheWholeTextAndSizesTheLabel) {
  ui::Label label;
  // Zero lifts the limit on lines, so both lines of the text count towards the fitted height.
  label.setNumberOfLines(0);
  label.setText("第一行\n第二行");
  applyLineSpacing(label, 6);
  ASSERT_TRUE(label.attributedText());
  EXPECT_EQ(label.attributedText()->string(), "第一行\n第二行");
  ASSERT_TRUE(label.attributedText()->attributes().paragraphStyle);
  EXPECT_EQ(label.attributedText()->attributes().paragraphStyle->lineSpacing, 6);
  EXPECT_GT(label.frame().size.height, 0);
  EXPECT_EQ(label.frame().size.width, label.sizeThatFits({0, 0}).width);
}

TEST(ApplyLineSpacingTest, LabelWithoutTextIsLeftAlone) {
  // An unusual frame shows that the early return also skips sizeToFit(), not only the styling.
  ui::Label label(ui::Rect{{1, 2}, {30, 40}});
  applyLineSpacing(label, 6);
  EXPECT_FALSE(label.attributedText());
  EXPECT_EQ(label.frame(), (ui::Rect{{1, 2}, {30, 40}}));
}

}  // namespace
}  // namespace brenvik
