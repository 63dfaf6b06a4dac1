/*
 * Checks tab selection by tap, by index and by controller, the delegate's veto, the replacement of
 * the bar and its layout. The fixture shows three tabs on a screen, and the tests drive them with
 * simulated taps or direct calls. They then compare the selected index, a shared log of appearance
 * events, and counters in subclasses that reveal which overridable methods ran.
 */
#include "platform/ui/TabBarController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RecordingController;

// Counts how often the overridable setters run.
class CountingTabs : public TabBarController {
 public:
  int indexSets = 0;
  void setSelectedIndex(int index) override {
    ++indexSets;
    TabBarController::setSelectedIndex(index);
  }
};

// Answers each selection request with allow and records the titles of the tabs it is told were
// selected.
class Observer : public TabBarControllerDelegate {
 public:
  std::vector<std::string> selected;
  bool allow = true;
  bool tabBarControllerShouldSelect(TabBarController&, ViewController& c) override { return allow; }
  void tabBarController(TabBarController&, ViewController& c) override { selected.push_back(c.title()); }
};

class TabBarTest : public testing::ScreenTest {
 protected:
  TabBarTest() {
    for (const char* name : {"过滤器", "广告拦截", "设置"}) {
      auto tab = std::make_shared<RecordingController>(name, log_);
      tab->setTitle(name);
      tabs_.push_back(tab);
    }
    controller->setViewControllers(tabs_);
    controller->setDelegate(observer);
    // Starts on the middle tab, so that a wrong fallback to index 0 would show up in the tests.
    controller->setSelectedIndex(1);
    show(controller);
    // Clears what the setup itself caused, so each test sees only its own events and setter calls.
    log_->clear();
    controller->indexSets = 0;
  }
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<ViewController>> tabs_;
  std::shared_ptr<CountingTabs> controller = std::make_shared<CountingTabs>();
  std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

TEST_F(TabBarTest, TappingATabSelectsItThroughTheOverridableSetter) {
  EXPECT_THAT(renderScreen(), HasSubstr("tab bar\n  tab \"过滤器\"\n  tab \"广告拦截\" selected\n  tab \"设置\"\n"));
  driver::tap("设置");
  EXPECT_EQ(controller->selectedIndex(), 2);
  EXPECT_EQ(controller->indexSets, 1);
  EXPECT_THAT(observer->selected, ElementsAre("设置"));
  // The new tab loads its view here because it has not been shown before. The old tab's "did" call
  // comes before the new tab's.
  EXPECT_THAT(*log_, ElementsAre("广告拦截 willDisappear", "设置 load", "设置 willAppear", "广告拦截 didDisappear",
                                 "设置 didAppear"));
  EXPECT_EQ(controller->tabBar()->selectedItem(), tabs_[2]->tabBarItem());
}

TEST_F(TabBarTest, DelegateCanRefuseASelection) {
  observer->allow = false;
  driver::tap("过滤器");
  EXPECT_EQ(controller->selectedIndex(), 1);
  // A refused tap must leave no trace: no appearance event and no view load.
  EXPECT_TRUE(log_->empty());
}

TEST_F(TabBarTest, SelectingByControllerSkipsTheIndexSetterAndIgnoresStrangers) {
  controller->setSelectedViewController(tabs_[0]);
  EXPECT_EQ(controller->selectedIndex(), 0);
  // The counter stays at 0 because selection by controller does not pass through
  // setSelectedIndex().
  EXPECT_EQ(controller->indexSets, 0);
  // Neither a controller outside the tabs nor index 7 of three tabs may move the selection from
  // the first tab.
  controller->setSelectedViewController(std::make_shared<ViewController>());
  controller->setSelectedIndex(7);
  EXPECT_EQ(controller->selectedViewController(), tabs_[0]);
}

// Counts calls of the overridden setItems(), to show that a replacement bar receives its items
// through the virtual method.
class OwnBar : public TabBar {
 public:
  int itemSets = 0;
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated) override {
    ++itemSets;
    TabBar::setItems(std::move(items), animated);
  }
};

TEST_F(TabBarTest, ReplacedBarKeepsItemsSelectionAndPlace) {
  auto bar = std::make_shared<OwnBar>();
  auto old = controller->tabBar();
  controller->setTabBar(bar);
  EXPECT_EQ(bar->itemSets, 1);
  EXPECT_EQ(bar->items(), old->items());
  EXPECT_EQ(bar->selectedItem(), tabs_[1]->tabBarItem());
  EXPECT_EQ(bar->superview(), controller->view().get());
  EXPECT_EQ(old->superview(), nullptr);
  // A tap on the new bar selects a tab only if the controller made itself that bar's delegate.
  driver::tap("过滤器");
  EXPECT_EQ(controller->selectedIndex(), 0);
}

TEST_F(TabBarTest, BarSitsAboveTheBottomInset) {
  window_->layoutIfNeeded();
  // The height is 49 for the bar plus the inset of 34, which gives 83 and a top edge at 844 - 83 =
  // 761.
  EXPECT_EQ(controller->tabBar()->frame(), (Rect{0, 844 - 83, 390, 83}));
  EXPECT_EQ(controller->tabBar()->safeAreaInsets().bottom, 34);
}

}  // namespace
}  // namespace ui
