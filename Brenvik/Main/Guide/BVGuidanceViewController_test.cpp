/*
 * Tests the activation guide through its table and labels: the numbered steps, the disabled
 * interaction, the header state and the title size per idiom. The first test shows the page on a
 * screen so that the rows are laid out, while the second needs only the title's getter.
 */
#include "Brenvik/Main/Guide/BVGuidanceViewController.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Main/Guide/BVGuidanceStepTableViewCell.h"
#include "Brenvik/Main/testing/AppScreenTest.h"

namespace brenvik {
namespace {

class GuidanceTest : public testing::AppScreenTest {
 protected:
  // Has to run before the title label is first requested, because the label keeps the font it was
  // made with.
  void setIdiom(device::Idiom idiom) {
    device::Description description = device_->description();
    description.idiom = idiom;
    device_->setDescription(description);
  }
};

TEST_F(GuidanceTest, FourNumberedStepsThatCannotBeSelectedOrScrolled) {
  auto guide = std::make_shared<BVGuidanceViewController>();
  show(guide);
  std::shared_ptr<ui::TableView> table = guide->tableView();
  // Fatal, because the loop below reads exactly four rows.
  ASSERT_EQ(table->numberOfRowsInSection(0), 4);
  std::vector<std::string> badges;
  std::vector<std::string> steps;
  for (int row = 0; row < 4; ++row) {
    // The cast also proves that the table was given the step cell's class.
    auto cell = std::dynamic_pointer_cast<BVGuidanceStepTableViewCell>(table->cellForRowAt({0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame().height(), 60);
    badges.push_back(cell->stepBtn()->currentTitle());
    steps.push_back(cell->stepTitle()->text());
  }
  EXPECT_EQ(badges, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(steps, (std::vector<std::string>{"退出应用返回桌面，打开手机的<设置>", "找到并点击<Safari浏览器>",
                                             "找到并点击<内容拦截器>", "打开<Brenvik>"}));
  EXPECT_EQ(guide->activationLabel()->text(), "激活Brenvik广告拦截器");
  EXPECT_FALSE(table->allowsSelection());
  EXPECT_FALSE(table->isScrollEnabled());
  // A tap on a valid row must leave the selection empty, which checks the behaviour and not just
  // the flag.
  table->tapRow({0, 1});
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

  EXPECT_EQ(guide->topView()->titleLabel()->text(), "拦截未开启");
  EXPECT_TRUE(guide->topView()->monitorView()->isHidden());
}

TEST_F(GuidanceTest, TitleSizeFollowsTheIdiom) {
  struct Case {
    device::Idiom idiom;
    double size;
  };
  for (const Case& c : std::vector<Case>{{device::Idiom::phone, 28}, {device::Idiom::pad, 35}}) {
    setIdiom(c.idiom);
    // A new controller for each case, since an existing one would return its first label with the
    // old size.
    BVGuidanceViewController guide;
    EXPECT_EQ(guide.activationLabel()->font(), ui::Font::systemFont(c.size, ui::FontWeight::semibold));
  }
}

}  // namespace
}  // namespace brenvik
