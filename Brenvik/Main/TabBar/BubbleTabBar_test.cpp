/*
 * Exercises the bar alone, without a controller: building the row, taps, selections in code and
 * tints. The fixture gives it three plain items and a recording delegate, so a test can tell a
 * tap, which is reported, from a selection in code, which is not. The helper unfolded() reads each
 * button's visible parts and checks that they agree, so comparing its result covers the look as
 * well as the selection. Animation records are cleared once the row is built, which leaves each
 * test with its own cross-fades.
 */
#include "Brenvik/Main/TabBar/BubbleTabBar.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Main/TabBar/CBTabBarItem.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/ui/Animation.h"

namespace brenvik {
namespace {

// Records titles in the order reported, repeats included.
class ItemRecorder : public ui::TabBarDelegate {
 public:
  void tabBar(ui::TabBar&, const std::shared_ptr<ui::TabBarItem>& item) override { reported.push_back(item->title()); }
  std::vector<std::string> reported;
};

// Whether the title follows the icon (unfolded) rather than hiding at the button's leading edge.
bool titleFollowsIcon(const CBTabBarButton& button) {
  // Two flags instead of one, so that a title with both leading constraints, or with neither,
  // fails the check below.
  bool followsIcon = false;
  bool atLeadingEdge = false;
  for (const auto& constraint : button.tabLabel()->constraints()) {
    // Only leading constraints tell the two states apart; the label's others are skipped.
    if (constraint->firstAttribute() != ui::LayoutAttribute::leading) continue;
    followsIcon |= constraint->secondItem() == button.tabImage().get();
    atLeadingEdge |= constraint->secondItem() == &button;
  }
  EXPECT_NE(followsIcon, atLeadingEdge) << "exactly one leading constraint is active";
  return followsIcon;
}

// Which button shows as unfolded: title after the icon, pill and title shown, icon tinted.
std::vector<bool> unfolded(const BubbleTabBar& bar) {
  std::vector<bool> shown;
  for (const auto& button : bar.buttons()) {
    // The title's position decides whether a button counts as open, and the remaining parts must
    // match it. A half-folded button therefore fails here even when the returned list looks right.
    const bool open = titleFollowsIcon(*button);
    EXPECT_EQ(button->tabBg()->alpha(), open ? 1 : 0);
    EXPECT_EQ(button->tabLabel()->alpha(), open ? 1 : 0);
    EXPECT_EQ(button->isSelected(), open);
    EXPECT_EQ(button->tabImage()->image()->tintColor().has_value(), open);
    EXPECT_EQ(button->tabImage()->tintColor(), open ? button->tintColor() : ui::Color::black());
    shown.push_back(open);
  }
  return shown;
}

// Durations of the icon cross-fades since the records were cleared.
std::vector<double> crossFades() {
  std::vector<double> durations;
  for (const auto& record : ui::animationRecords()) {
    if (record.kind == "transition" && record.options == ui::kAnimationTransitionCrossDissolve) {
      durations.push_back(record.duration);
    }
  }
  return durations;
}

class BubbleTabBarTest : public ::testing::Test {
 protected:
  BubbleTabBarTest() {
    for (const char* name : {"过滤器", "广告拦截", "设置"}) {
      items_.push_back(std::make_shared<ui::TabBarItem>(name, ui::Image::named(std::string(name) + "_icon"), 0));
    }
    bar_->setDelegate(recorder_);
    bar_->setItems(items_);
    // Drops whatever building the row has recorded, so that the counts in the tests start from
    // zero.
    ui::clearAnimationRecords();
  }

  // Declared before the bar so that it is set up first and goes last: the bar's constructor
  // already asks for the system version.
  device::testing::TemporaryDevice device_;
  std::shared_ptr<BubbleTabBar> bar_ = std::make_shared<BubbleTabBar>();
  std::shared_ptr<ItemRecorder> recorder_ = std::make_shared<ItemRecorder>();
  std::vector<std::shared_ptr<ui::TabBarItem>> items_;
};

TEST_F(BubbleTabBarTest, ButtonsReplaceTheSystemButtonsWithEqualGaps) {
  for (const auto& view : bar_->subviews()) EXPECT_NE(view->typeName(), "UITabBarButton");
  ASSERT_EQ(bar_->buttons().size(), 3u);
  for (const auto& button : bar_->buttons()) EXPECT_EQ(button->superview(), bar_->container().get());
  // Three buttons leave two gaps.
  ASSERT_EQ(bar_->spaceLayoutGuides().size(), 2u);
  const auto& second = bar_->spaceLayoutGuides()[1];
  bool sameWidth = false;
  for (const auto& constraint : second->constraints()) {
    // Equal gaps rest on this constraint: the second guide has the width of the first, with a
    // multiplier of 1.
    sameWidth |= constraint->firstAttribute() == ui::LayoutAttribute::width &&
                 constraint->secondItem() == bar_->spaceLayoutGuides()[0].get() && constraint->multiplier() == 1;
  }
  EXPECT_TRUE(sameWidth);
  // No item has been selected yet, so the new row is folded throughout.
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{false, false, false}));

  // The copy keeps the old buttons alive after the bar lets go of them, so their superview can
  // still be asked for.
  std::vector<std::shared_ptr<CBTabBarButton>> old = bar_->buttons();
  // With one button there is no gap left, so the guides must be gone both from the bar's list and
  // from the container.
  bar_->setItems({items_[0]});
  ASSERT_EQ(bar_->buttons().size(), 1u);
  EXPECT_TRUE(bar_->spaceLayoutGuides().empty());
  EXPECT_TRUE(bar_->container()->layoutGuides().empty());
  for (const auto& button : old) EXPECT_EQ(button->superview(), nullptr);
}

TEST_F(BubbleTabBarTest, TappingUnfoldsTheButtonAndReportsItsItem) {
  bar_->buttons()[2]->tap();
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(recorder_->reported, (std::vector<std::string>{"设置"}));
  // One fade for each of the three buttons, at the bar's animation duration.
  EXPECT_EQ(crossFades(), (std::vector<double>{0.3, 0.3, 0.3}));

  // btnPressed does not ask whether the button is already selected, so the item is reported once
  // more and the look stays the same.
  bar_->buttons()[2]->tap();
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(recorder_->reported, (std::vector<std::string>{"设置", "设置"})) << "a second tap reports again";
}

TEST_F(BubbleTabBarTest, SelectionsInCodeDoNotAnimateOrReport) {
  bar_->select(1, false);
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(crossFades(), (std::vector<double>{0, 0, 0}));

  // Index 3 equals the button count, the first value out of range, and must leave the second
  // button unfolded.
  bar_->select(3, false);
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{false, true, false})) << "past the last button";

  bar_->setSelectedItem(items_[0]);
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(bar_->selectedItem(), items_[0]);

  // No item means no button stays open, unlike an index out of range, which keeps the current one.
  bar_->setSelectedItem(nullptr);
  EXPECT_EQ(unfolded(*bar_), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(recorder_->reported.empty());
}

TEST_F(BubbleTabBarTest, ItemsTakeTheBarTintUnlessTheyCarryTheirOwn) {
  auto own = std::make_shared<CBTabBarItem>("自有", ui::Image::named("own_icon"), 3);
  // Set before the items are handed over, because makeButtons checks for an own tint while it
  // builds the button.
  own->setTintColor(ui::Color::hex(0x00FF00));
  bar_->setItems({items_[0], own});
  // The new bar tint reaches the first button and passes over the second, whose item has its own.
  bar_->setTintColor(ui::Color::hex(0xFF0000));
  EXPECT_EQ(bar_->buttons()[0]->tintColor(), ui::Color::hex(0xFF0000));
  EXPECT_EQ(bar_->buttons()[1]->tintColor(), ui::Color::hex(0x00FF00));

  // Unfolding must colour title, pill and icon with the new tint, the pill at an alpha of 0.2.
  bar_->select(0, false);
  const auto& selected = bar_->buttons()[0];
  EXPECT_EQ(selected->tabLabel()->textColor(), ui::Color::hex(0xFF0000));
  EXPECT_EQ(selected->tabBg()->backgroundColor(), ui::Color::hex(0xFF0000, 0.2));
  EXPECT_EQ(selected->tabImage()->image()->tintColor(), ui::Color::hex(0xFF0000));
  // The tinted icon is still the item's own image, recognised by its name.
  EXPECT_EQ(selected->tabImage()->image()->name(), "过滤器_icon");
  EXPECT_EQ(bar_->buttons()[1]->tabImage()->tintColor(), ui::Color::black()) << "folded icons are black";
}

TEST_F(BubbleTabBarTest, BackgroundColourBecomesTheBarTint) {
  // Sets only the background; the bar tint has to follow through the override.
  bar_->setBackgroundColor(ui::Color::hex(0x123456));
  EXPECT_EQ(bar_->barTintColor(), ui::Color::hex(0x123456));
}

}  // namespace
}  // namespace brenvik
