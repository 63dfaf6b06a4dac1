/*
 * Tests the language list screen from the stored values to the rebuilt region blocker. The screen
 * is pushed above a plain one, as a user would reach it, so that leaving and returning can be
 * played through. Rows are read from the table as drawn, switches are flipped by their title, and
 * the results are looked up in the store, the blocker's output, the progress line and the tracked
 * events.
 */
#include "Brenvik/Main/Filter/VC/BVLangBlockViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/View/BVSpecialLangTableViewCell.h"
#include "Brenvik/Main/Filter/testing/FilterScreenTest.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/Driver.h"

namespace brenvik {
namespace {

class LanguageListsTest : public testing::FilterScreenTest {
 protected:
  // The plain controller underneath gives the last test something to pop back to.
  void showLanguages() {
    languages_ = std::make_shared<BVLangBlockViewController>();
    showInNavigation(std::make_shared<BaseViewController>());
    navigation_->pushViewController(languages_, false);
  }
  // languages_ must be set by showLanguages first. The result is null for a cell of another class.
  std::shared_ptr<BVSpecialLangTableViewCell> row(int index) const {
    return std::dynamic_pointer_cast<BVSpecialLangTableViewCell>(languages_->tableView()->cellForRowAt({0, index}));
  }

  std::shared_ptr<BVLangBlockViewController> languages_;
};

TEST_F(LanguageListsTest, RowsShowTheirListFromTheStore) {
  struct Row {
    int index;
    const char* key;
    const char* title;
    const char* icon;
  };
  // The first and last of the 29 rows are among these, so a key, title or icon shifted by one
  // position would show.
  const std::vector<Row> rows = {
      {0, "block_Arabic", "拦截阿拉伯语广告", "Arabic"},
      {17, "block_Korea", "拦截韩语广告", "Korea"},
      {19, "block_Lithuanian", "拦截立宛陶语广告", "Lithuanian"},
      {28, "block_Vietnamese", "拦截越南语广告", "Vietnamese"},
  };
  // Stored before the screen appears, because the rows read the store when they are drawn.
  store()->setBool(true, "block_Korea");
  store()->setFloat(1234.0f, "block_Korea.json_count");
  // The fraction tells truncation from rounding: the row must say 12, not 13.
  store()->setFloat(12.9f, "block_Arabic.json_count");
  showLanguages();
  EXPECT_EQ(languages_->title(), "特定语言过滤器");
  ASSERT_EQ(languages_->tableView()->numberOfRowsInSection(0), 29);
  EXPECT_EQ(languages_->titleForHeaderInSection(*languages_->tableView(), 0),
            "如果你居住在下列国家或地区之一，启用对应的规则可以提升广告拦截性能。");
  for (const Row& expected : rows) {
    SCOPED_TRACE(expected.key);
    std::shared_ptr<BVSpecialLangTableViewCell> cell = row(expected.index);
    EXPECT_EQ(languages_->rowRuleKeys()[static_cast<size_t>(expected.index)], expected.key);
    EXPECT_EQ(cell->mainTitleLabel.lock()->text(), expected.title);
    EXPECT_EQ(cell->iconImageView.lock()->image()->name(), expected.icon);
    EXPECT_EQ(languages_->tableView()->rectForRowAt({0, expected.index})->height(), 64);
  }
  EXPECT_EQ(row(17)->subTitleLabel.lock()->text(), "1234 条规则");
  EXPECT_TRUE(row(17)->switchButton.lock()->isOn());
  EXPECT_EQ(row(0)->subTitleLabel.lock()->text(), "12 条规则");
  EXPECT_EQ(row(19)->subTitleLabel.lock()->text(), "0 条规则") << "never counted";
  EXPECT_FALSE(row(19)->switchButton.lock()->isOn());
  EXPECT_EQ(wholeRuleCount(std::numeric_limits<float>::quiet_NaN()), 0);
}

// The list files are written first because the rebuild takes its rules from them. The output is
// complete right after the toggle, while the loaded rules match it only once the reload has had
// its second.
TEST_F(LanguageListsTest, ASwitchStoresReportsAndRebuildsTheRegionBlocker) {
  writeLists();
  showLanguages();
  ui::driver::toggle("拦截德语广告");
  EXPECT_TRUE(store()->getBoolForKey("block_German"));
  EXPECT_EQ(output(BlockExtenionType::region), "[" + ruleOf("block_German") + "]");
  EXPECT_EQ(progressLine(), "progress [spinner] \"Safari正在处理规则\"");
  runFor(1.0);
  EXPECT_EQ(loadedRules(BlockExtenionType::region), output(BlockExtenionType::region));
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
  runFor(1.5);

  // The same switch again turns the list off. With no language on, the output is the single ignore
  // rule, and the click is reported a second time under the same label.
  ui::driver::toggle("拦截德语广告");
  EXPECT_FALSE(store()->getBoolForKey("block_German"));
  EXPECT_EQ(output(BlockExtenionType::region), "[" + ruleOf("ignore") + "]") << "no language on";
  EXPECT_EQ(tracked(), (std::vector<std::string>{"页面统计: 特定语页begin",
                                                 "事件统计: specialLangPageClickEvent, label: block_German",
                                                 "事件统计: specialLangPageClickEvent, label: block_German"}));
}

// Covering the screen twice gives one begin and two ends, since the view loads once but disappears
// each time.
TEST_F(LanguageListsTest, ThePageViewBeginsOnceAndEndsAtEachDisappearance) {
  showLanguages();
  for (int i = 0; i < 2; ++i) {
    navigation_->pushViewController(std::make_shared<BaseViewController>(), false);
    navigation_->popViewController(false);
  }
  EXPECT_EQ(tracked(),
            (std::vector<std::string>{"页面统计: 特定语页begin", "页面统计: 特定语页end", "页面统计: 特定语页end"}));
  // The navigation bar is visible on the language screen and hidden again once the plain screen
  // below is back.
  EXPECT_FALSE(navigation_->isNavigationBarHidden());
  navigation_->popViewController(false);
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
}

}  // namespace
}  // namespace brenvik
