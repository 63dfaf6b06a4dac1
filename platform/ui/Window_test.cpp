/*
 * Checks what a window hands down to its controllers and views: a change of appearance and the
 * safe area insets. Controllers write their events to one shared log, while a counting view notes
 * its own callbacks. A new appearance is set on the device first and reaches the tree when the
 * window updates its environment.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::UnorderedElementsAre;
using testing::RecordingController;

// Counts callbacks, not distinct values, so a repeated notice without a change makes a test fail.
class TraitView : public View {
 public:
  int changes = 0;
  int insetChanges = 0;
  UserInterfaceStyle previous = UserInterfaceStyle::unspecified;
  void traitCollectionDidChange(const TraitCollection& before) override {
    ++changes;
    previous = before.userInterfaceStyle;
  }
  void safeAreaInsetsDidChange() override { ++insetChanges; }
};

class WindowTest : public testing::ScreenTest {
 protected:
  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, log_);
  }
  // Keeps only the trait events, since the controllers may log other events to the same list.
  std::vector<std::string> traitEvents() const {
    std::vector<std::string> events;
    std::copy_if(log_->begin(), log_->end(), std::back_inserter(events),
                 [](const std::string& e) { return e.ends_with(" traits"); });
    return events;
  }
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(WindowTest, AppearanceChangeReachesEveryControllerOnce) {
  auto filter = make("filter"), home = make("home"), pushed = make("pushed"), guide = make("guide");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers(
      {std::make_shared<NavigationController>(filter), std::make_shared<NavigationController>(home)});
  // With the second tab selected, "filter" is not on screen, yet it must hear of the change too.
  tabs->setSelectedIndex(1);
  show(tabs);
  auto homeNav = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[1]);
  homeNav->pushViewController(pushed, false);
  pushed->present(guide, false);
  auto view = std::make_shared<TraitView>();
  // `home` lies under `pushed` in its navigation stack, so this view is out of the window when the
  // appearance changes.
  home->view()->addSubview(view);

  setAppearance(device::Appearance::dark);
  window_->updateEnvironment();
  window_->updateEnvironment();  // nothing new the second time

  // The matcher compares counts as well as names, so a second notice from the repeated update
  // would fail here.
  EXPECT_THAT(traitEvents(), UnorderedElementsAre("filter traits", "home traits", "pushed traits", "guide traits"));
  // A view out of the window hears of the change when it comes back.
  EXPECT_EQ(view->changes, 0);
  homeNav->popViewController(false);
  EXPECT_EQ(view->changes, 1);
  // The late notice still carries the style from before the change.
  EXPECT_EQ(view->previous, UserInterfaceStyle::light);
}

TEST_F(WindowTest, ViewsAtTheBottomEdgeGetTheBottomInset) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto bottomBar = std::make_shared<TraitView>();
  // The bar spans 761 to 844 and the root's safe area ends at 844 - 34 = 810, so it gets the full
  // 34 at the bottom. The middle view, 300 to 400, touches neither inset and hears nothing.
  bottomBar->setFrame({0, 844 - 83, 390, 83});
  auto middle = std::make_shared<TraitView>();
  middle->setFrame({0, 300, 390, 100});
  root->view()->addSubview(bottomBar);
  root->view()->addSubview(middle);

  EXPECT_EQ(root->view()->safeAreaInsets(), (EdgeInsets{47, 0, 34, 0}));
  EXPECT_EQ(bottomBar->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));
  EXPECT_EQ(bottomBar->insetChanges, 1);
  EXPECT_EQ(middle->safeAreaInsets(), EdgeInsets{});
  EXPECT_EQ(middle->insetChanges, 0);

  // Now the bar ends at 383, well above 810. Its inset falls back to zero, which counts as the
  // second change.
  bottomBar->setFrame({0, 300, 390, 83});
  window_->layoutIfNeeded();
  EXPECT_EQ(bottomBar->safeAreaInsets(), EdgeInsets{});
  EXPECT_EQ(bottomBar->insetChanges, 2);
}

}  // namespace
}  // namespace ui
