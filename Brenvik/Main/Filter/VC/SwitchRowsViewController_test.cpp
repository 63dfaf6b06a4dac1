/*
 * Runs the safety and other-list filter screens and checks what a switch changes. Each test
 * prepares the lists and the settings store before the push, because the rows are drawn from them,
 * then operates a switch and compares the row, the blocker output and the progress line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Brenvik/Main/Filter/VC/BVOtherFilterViewController.h"
#include "Brenvik/Main/Filter/VC/BVSafetyFilterViewController.h"
#include "Brenvik/Main/Filter/View/BVSpecialLangTableViewCell.h"
#include "Brenvik/Main/Filter/testing/FilterScreenTest.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/Driver.h"

namespace brenvik {
namespace {

class SwitchRowsTest : public testing::FilterScreenTest {
 protected:
  // The argument is moved into screen_, so the push has to use the member; row() reads it too. A
  // plain controller is shown first, which puts the tested screen on top of another one and not at
  // the root.
  void push(std::shared_ptr<SwitchRowsViewController> screen) {
    screen_ = std::move(screen);
    showInNavigation(std::make_shared<BaseViewController>());
    navigation_->pushViewController(screen_, false);
  }
  // Gives null when the table has no such cell or the cell is of another class. Call it after
  // push(), as it needs screen_.
  std::shared_ptr<BVSpecialLangTableViewCell> row(int index) const {
    return std::dynamic_pointer_cast<BVSpecialLangTableViewCell>(screen_->tableView()->cellForRowAt({0, index}));
  }

  std::shared_ptr<SwitchRowsViewController> screen_;
};

TEST_F(SwitchRowsTest, SafetyRowsSwitchTheirOwnListAndReloadTheSafetyBlocker) {
  writeLists();
  // With only this flag on, row 2 starts on and row 0 off, and the rule must still be in the
  // output after another row is switched.
  store()->setBool(true, "block_mining");
  push(std::make_shared<BVSafetyFilterViewController>());
  EXPECT_EQ(screen_->title(), "安全过滤器");
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_FALSE(row(0)->switchButton.lock()->isOn());
  EXPECT_TRUE(row(2)->switchButton.lock()->isOn());
  EXPECT_EQ(row(1)->mainTitleLabel.lock()->text(), "绕过反广告拦截");
  EXPECT_EQ(row(1)->subTitleLabel.lock()->text(), row(0)->subTitleLabel.lock()->text()) << "shared description";
  EXPECT_EQ(row(1)->iconImageView.lock()->image()->name(), "Filter_Bypass");
  EXPECT_EQ(row(1)->iconImageHeightConstraint.lock()->constant(), 32);
  EXPECT_EQ(row(1)->mainTitleTopConstraint.lock()->constant(), 5);
  EXPECT_EQ(row(1)->subTitleBottomConstraint.lock()->constant(), -5);

  // Row 1 changes its own flag and leaves block_malware alone. The output joins both active rules,
  // the new one ahead of the mining rule although mining was set first.
  ui::driver::toggle("绕过反广告拦截");
  EXPECT_TRUE(store()->getBoolForKey("block_antiBlocker"));
  EXPECT_FALSE(store()->getBoolForKey("block_malware"));
  EXPECT_EQ(output(BlockExtenionType::safety), "[" + ruleOf("block_antiBlocker") + "," + ruleOf("block_mining") + "]");
  runFor(1.0);
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
}

TEST_F(SwitchRowsTest, WithoutTheStoreSafetySwitchesStillRebuild) {
  // Broken before the push, so the screen never works with a usable store.
  breakSettingsStore();
  writeLists();
  push(std::make_shared<BVSafetyFilterViewController>());
  ui::driver::toggle("安全上网");
  EXPECT_TRUE(row(0)->switchButton.lock()->isOn());
  // No flag can be read as on, so the list holds just the "ignore" rule, even though the switch on
  // screen shows on.
  EXPECT_EQ(output(BlockExtenionType::safety), "[" + ruleOf("ignore") + "]");
  runFor(1.0);
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
  screen_->tableView()->reloadData();
  EXPECT_FALSE(row(0)->switchButton.lock()->isOn()) << "drawn from the store again: off";
}

TEST_F(SwitchRowsTest, TheOtherListRowCountsLanguagesAndItsSwitchChangesNothing) {
  writeLists();
  // Two language flags give the count 2 in the subtitle below.
  store()->setBool(true, "block_German");
  store()->setBool(true, "block_Korea");
  push(std::make_shared<BVOtherFilterViewController>());
  EXPECT_EQ(screen_->title(), "其他过滤器");
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(row(0)->subTitleLabel.lock()->text(), "2 条规则");
  EXPECT_EQ(row(0)->iconImageView.lock()->image()->name(), "Filter_Other_List");
  row(0)->switchButton.lock()->tap();
  EXPECT_EQ(progressLine(), "") << "no reload";
  // No kind of blocker has any output, which shows that the tap started no rebuild.
  for (BlockExtenionType kind : kAllBlockerKinds) EXPECT_EQ(output(kind), std::nullopt);
}

}  // namespace
}  // namespace brenvik
