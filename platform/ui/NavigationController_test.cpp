/*
 * Checks the navigation stack through what can be observed from outside: appearance callbacks, the
 * rendered screen text, and the driver's taps and swipes. Each test builds its screens with make,
 * puts a controller on screen with show and then acts on it. The screens of one test write to the
 * same log, so the order of callbacks across two screens can be compared.
 */
#include "platform/ui/NavigationController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RecordingController;

class NavigationTest : public testing::ScreenTest {
 protected:
  // The name serves both as the title and as the prefix of the screen's log entries, as in "detail
  // load".
  std::shared_ptr<RecordingController> make(const std::string& name) {
    auto controller = std::make_shared<RecordingController>(name, log_);
    controller->setTitle(name);
    return controller;
  }
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(NavigationTest, PushAndPopSwapTheTwoScreensOnScreen) {
  auto root = make("root");
  auto nav = std::make_shared<NavigationController>(root);
  show(nav);
  EXPECT_EQ(root->navigationController(), nav);
  // Drops the entries of the first showing, so that only those of the push are compared.
  log_->clear();

  auto detail = make("detail");
  nav->pushViewController(detail, true);
  // The new screen loads between the two will callbacks, as its view is first needed when its
  // appearance begins.
  EXPECT_THAT(*log_, ElementsAre("root willDisappear", "detail load", "detail willAppear", "root didDisappear",
                                 "detail didAppear"));
  EXPECT_EQ(nav->topViewController(), detail);
  EXPECT_EQ(detail->navigationController(), nav);

  log_->clear();
  EXPECT_EQ(nav->popViewController(true), detail);
  // No load this time: root kept its view while it was covered.
  EXPECT_THAT(*log_, ElementsAre("detail willDisappear", "root willAppear", "detail didDisappear", "root didAppear"));
  EXPECT_EQ(detail->navigationController(), nullptr);
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
}

TEST_F(NavigationTest, BackButtonAndBackSwipe) {
  auto root = make("root");
  auto nav = std::make_shared<NavigationController>(root);
  show(nav);
  nav->pushViewController(make("detail"), true);
  // The button shows the previous screen's title, "root", yet the driver reaches it as "Back".
  EXPECT_THAT(renderScreen(), HasSubstr("navigation bar \"detail\" < \"root\"\n"));
  driver::tap("Back");
  EXPECT_EQ(nav->topViewController(), root);

  nav->pushViewController(make("detail"), true);
  EXPECT_TRUE(driver::swipeBack());
  EXPECT_EQ(nav->topViewController(), root);
  driver::swipeBack();  // on the root there is nothing to go back to
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

class RefusingDelegate : public GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
};

TEST_F(NavigationTest, GestureDelegateCanRefuseTheBackSwipe) {
  auto nav = std::make_shared<NavigationController>(make("root"));
  show(nav);
  nav->pushViewController(make("detail"), true);
  auto refusing = std::make_shared<RefusingDelegate>();
  nav->interactivePopGestureRecognizer().setDelegate(refusing);
  EXPECT_FALSE(driver::swipeBack());
  // Still two screens, so the refused gesture did not run its pop.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(NavigationTest, BarButtonItemsAreTappedByTitleOrImage) {
  auto root = make("root");
  int added = 0;
  root->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
      Image::named("Filter_AddIcon")->withRenderingMode(ImageRenderingMode::alwaysOriginal), BarButtonItemStyle::plain,
      [&] { ++added; }));
  show(std::make_shared<NavigationController>(root));
  EXPECT_THAT(renderScreen(), HasSubstr("navigation bar \"root\" right [Filter_AddIcon original]\n"));
  // The item was made from an image without a title, so the image's name is the tap target.
  driver::tap("Filter_AddIcon");
  EXPECT_EQ(added, 1);
}

TEST_F(NavigationTest, ScreensThatHideTheBottomBarHideTheTabBar) {
  auto root = make("root");
  auto nav = std::make_shared<NavigationController>(root);
  auto tabs = std::make_shared<TabBarController>();
  // The stack sits inside the tabs, so its pushes and pops reach the tab bar through updateTabBar.
  tabs->setViewControllers({nav});
  show(tabs);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  auto detail = make("detail");
  // Must be set before the push, since pushViewController updates the tab bar as its last step.
  detail->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(detail, true);
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  nav->popViewController(true);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
}

}  // namespace
}  // namespace ui
