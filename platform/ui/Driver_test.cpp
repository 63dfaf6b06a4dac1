#include "platform/ui/Driver.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two cards, each a title, a switch and a button; the second card's button repeats its title.
class Cards : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::string> events;
  int numberOfRowsInSection(TableView&, int) override { return 2; }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& index) override {
    auto cell = table.dequeueReusableCell("card", index);
    auto& content = *cell->contentView();
    for (const auto& old : std::vector<std::shared_ptr<View>>(content.subviews())) old->removeFromSuperview();
    std::string title = index.row == 0 ? "拦截广告" : "自定义拦截规则";
    auto label = std::make_shared<Label>();
    label->setText(title);
    auto onOff = std::make_shared<Switch>();
    onOff->addAction([this, title](Control&) { events.push_back("switch " + title); }, ControlEvent::valueChanged);
    auto button = std::make_shared<Button>();
    button->setTitle(index.row == 0 ? "启用" : title, ControlStateBit::normal);
    button->addAction([this, title](Control&) { events.push_back("button " + title); }, ControlEvent::touchUpInside);
    content.addSubview(label);
    content.addSubview(onOff);
    content.addSubview(button);
    return cell;
  }
  void didSelectRowAt(TableView&, const IndexPath& index) override { events.push_back("row " + index.description()); }
};

class DriverTest : public testing::ScreenTest {
 protected:
  DriverTest() {
    auto table = std::make_shared<TableView>();
    table->registerClass<TableViewCell>("card");
    table->setDataSource(cards);
    table->setDelegate(cards);
    root->view()->addSubview(table);
    show(root);
  }
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<Cards> cards = std::make_shared<Cards>();
};

TEST_F(DriverTest, TextReachesTheControlOrRowAPersonWouldTouch) {
  driver::tap("拦截广告");         // a title: the row
  driver::tap("启用");             // a button title: the button
  driver::tap("自定义拦截规则");   // both a title and a button title: the button, not its row
  driver::toggle("拦截广告");      // the only switch beside that title
  EXPECT_THAT(cards->events,
              ElementsAre("row 0.0", "button 拦截广告", "button 自定义拦截规则", "switch 拦截广告"));
}

TEST_F(DriverTest, ErrorsSayWhatWentWrong) {
  try {
    driver::tap("nothing like it");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("no visible control matches \"nothing like it\""));
  }
  auto twin = std::make_shared<Button>();
  twin->setTitle("启用", ControlStateBit::normal);
  root->view()->addSubview(twin);
  try {
    driver::tap("启用");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("names more than one control"));
  }
  // The twin has no switch of its own beside it, so only the card's switch answers.
  driver::toggle("启用");
  EXPECT_THAT(cards->events, ElementsAre("switch 拦截广告"));
}

TEST_F(DriverTest, SheetsSwipeAwayUnlessModalInPresentation) {
  auto guide = std::make_shared<ViewController>();
  guide->setModalInPresentation(true);
  root->present(guide, true);
  EXPECT_FALSE(driver::swipeDown());
  EXPECT_EQ(root->presentedViewController(), guide);
  guide->setModalInPresentation(false);
  EXPECT_TRUE(driver::swipeDown());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace ui
