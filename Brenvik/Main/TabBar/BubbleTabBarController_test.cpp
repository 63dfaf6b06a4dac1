/*
 * Drives the controller in a shown window with three tabs and checks its selection, bar frame,
 * icons and guide. A scripted subclass holds back Safari's answers so that a test can deliver them
 * in a chosen order, including failures and missing ones. The selection tests read the bar's
 * buttons, the delegate's records and the recorded cross-fades, whose durations tell a tap (0.3)
 * from a selection in code (0). The guide tests post the activation notification, replay answers,
 * run the queue until idle and then look at the presentation chain.
 */
#include "Brenvik/Main/TabBar/BubbleTabBarController.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Main/Guide/BVGuidanceViewController.h"
#include "Brenvik/Main/TabBar/BaseNavigationVC.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "Brenvik/Main/TabBar/BubbleTabBar.h"
#include "Brenvik/Util/BlockExtenionType.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "Brenvik/Main/testing/AppScreenTest.h"

namespace brenvik {
namespace {

// Keeps Safari's answers until the test delivers them, in the order it chooses.
class ScriptedTabBarController : public BubbleTabBarController {
 public:
  // Bundle identifier and completion in the order of the requests, which follows kAllBlockerKinds.
  std::vector<std::pair<std::string, safari::SFSiftwellManager::StateCompletion>> requests;

 protected:
  // Nothing is answered here, so no work reaches the main queue until a test calls a stored
  // completion.
  void requestBlockerState(const std::string& bundleIdentifier,
                           safari::SFSiftwellManager::StateCompletion completion) override {
    requests.emplace_back(bundleIdentifier, std::move(completion));
  }
};

// Keeps the addresses of the reported controllers, which are enough to compare them with the tabs.
class SelectionRecorder : public ui::TabBarControllerDelegate {
 public:
  void tabBarController(ui::TabBarController&, ui::ViewController& selected) override { selections.push_back(&selected); }
  std::vector<ui::ViewController*> selections;
};

class BubbleTabBarControllerTest : public testing::AppScreenTest {
 protected:
  BubbleTabBarControllerTest() {
    // Loading the view installs the bubble bar, so it has to happen before the tabs are set for
    // the bar to receive their items.
    controller_->loadViewIfNeeded();
    for (const char* title : {"过滤器", "广告拦截", "设置"}) {
      auto navigation = std::make_shared<BaseNavigationVC>(std::make_shared<BaseViewController>());
      navigation->setTabBarItem(std::make_shared<ui::TabBarItem>(title, ui::Image::named(title), 0));
      tabs_.push_back(navigation);
    }
    controller_->setViewControllers(tabs_);
    controller_->setDelegate(recorder_);
    // The middle tab is chosen before the window is shown, so the tests start from index 1, not
    // from the default first tab.
    controller_->setSelectedIndex(1);
    show(controller_);
  }

  // A cast to a reference throws if the system bar is still in place, so a test cannot go on with
  // the wrong bar.
  BubbleTabBar& bar() const { return dynamic_cast<BubbleTabBar&>(*controller_->tabBar()); }
  size_t unfoldedButton() const {
    // The button count stands for "none found". Once a selected button has been found the value
    // differs from it, so a second one fails the expectation.
    size_t found = bar().buttons().size();
    for (size_t i = 0; i < bar().buttons().size(); ++i) {
      if (bar().buttons()[i]->isSelected()) {
        EXPECT_EQ(found, bar().buttons().size()) << "one button unfolded";
        found = i;
      }
    }
    return found;
  }
  // Durations of the icon cross-fades since the records were last cleared; other animations are
  // left out.
  static std::vector<double> crossFades() {
    std::vector<double> durations;
    for (const auto& record : ui::animationRecords()) {
      if (record.kind == "transition" && record.options == ui::kAnimationTransitionCrossDissolve) {
        durations.push_back(record.duration);
      }
    }
    return durations;
  }

  std::shared_ptr<ScriptedTabBarController> controller_ = std::make_shared<ScriptedTabBarController>();
  std::shared_ptr<SelectionRecorder> recorder_ = std::make_shared<SelectionRecorder>();
  std::vector<std::shared_ptr<ui::ViewController>> tabs_;
};

TEST_F(BubbleTabBarControllerTest, TheBubbleBarStandsInForTheSystemBar) {
  EXPECT_EQ(unfoldedButton(), 1u);
  EXPECT_EQ(bar().items().size(), 3u);
  // The appearance is set from system version 15 on, so its absence is reported as a failure and
  // not passed over.
  if (auto appearance = bar().scrollEdgeAppearance()) {
    EXPECT_EQ(appearance->backgroundEffect, ui::BlurEffectStyle::light);
  } else {
    ADD_FAILURE() << "no scroll-edge appearance";
  }
  controller_->view()->layoutIfNeeded();
  // The height is the 74-point default plus the device's bottom inset, and the bar's top lies that
  // far above the bottom of the view.
  const double height = 74 + device_->description().safeAreaInsets.bottom;
  EXPECT_EQ(bar().frame(), (ui::Rect{0, controller_->view()->frame().height() - height,
                                     controller_->view()->frame().width(), height}));
  // No layout pass follows, as setBarHeight updates the frame itself.
  controller_->setBarHeight(60);
  EXPECT_EQ(bar().frame().height(), 60 + device_->description().safeAreaInsets.bottom);
}

TEST_F(BubbleTabBarControllerTest, ATapSelectsTheTabWithoutTellingTheBarAgain) {
  ui::clearAnimationRecords();
  bar().buttons()[2]->tap();
  EXPECT_EQ(controller_->selectedIndex(), 2);
  EXPECT_EQ(unfoldedButton(), 2u);
  // One fade per button: two fold and one unfolds. Had the controller told the bar again, three
  // more of duration 0 would follow.
  EXPECT_EQ(crossFades(), (std::vector<double>{0.3, 0.3, 0.3})) << "only the bar's own animated swap";
  EXPECT_EQ(recorder_->selections, (std::vector<ui::ViewController*>{tabs_[2].get()}));

  ui::clearAnimationRecords();
  // Index 0 moves the bubble only if the tap's setter call has restored shouldSelectOnTabBar_.
  controller_->setSelectedIndex(0);
  EXPECT_EQ(unfoldedButton(), 0u);
  EXPECT_EQ(crossFades(), (std::vector<double>{0, 0, 0})) << "the flag is back: code moves the bubble";
}

TEST_F(BubbleTabBarControllerTest, SelectionsInCodeMoveTheBubbleWithoutAnimation) {
  ui::clearAnimationRecords();
  controller_->setSelectedViewController(tabs_[2]);
  EXPECT_EQ(controller_->selectedIndex(), 2);
  EXPECT_EQ(unfoldedButton(), 2u);
  EXPECT_EQ(crossFades(), (std::vector<double>{0, 0, 0}));

  // The controller is in no tab, so the search fails and the bar is left alone; the base class
  // keeps its selection too.
  controller_->setSelectedViewController(std::make_shared<ui::ViewController>());
  EXPECT_EQ(controller_->selectedIndex(), 2) << "a stranger is not selected";
  EXPECT_EQ(unfoldedButton(), 2u);
  EXPECT_TRUE(recorder_->selections.empty()) << "code selections are not reported";
}

TEST_F(BubbleTabBarControllerTest, AppearanceChangeReloadsTheIcons) {
  setAppearance(device::Appearance::dark);
  // Passes the new appearance down to the controller. The buttons started with images named after
  // their titles, so the names expected below can only come from the reload.
  window_->updateEnvironment();
  std::vector<std::string> icons;
  for (const auto& button : bar().buttons()) icons.push_back(button->tabImage()->image()->description());
  EXPECT_EQ(icons, (std::vector<std::string>{"Filter_TabBar", "AdBlock_TabBar", "Setting_TabBar"}));
}

// One answer of a state check: a blocker (by kind) and what Safari says of it.
enum class Answer { enabled, disabled, failed };
// A check takes a list of these. Kinds left out of the list remain unanswered, as if Safari had
// not replied yet.
struct Reply {
  BlockExtenionType kind;
  Answer answer;
};

class SafariStateCheckTest : public BubbleTabBarControllerTest {
 protected:
  // Starts a check as the application's activation does, and delivers the replies in order.
  void check(const std::vector<Reply>& replies) {
    // Drops the requests of the previous check, so that positions in the list belong to this one.
    controller_->requests.clear();
    // Posting the notification, instead of calling the check directly, also proves that the
    // observer is in place.
    foundation::NotificationCenter::defaultCenter().post(ui::UIApplicationDidBecomeActiveNotification);
    ASSERT_EQ(controller_->requests.size(), kAllBlockerKinds.size());
    for (size_t i = 0; i < kAllBlockerKinds.size(); ++i) {
      EXPECT_EQ(controller_->requests[i].first, extensionBundleIdentifier(kAllBlockerKinds[i]));
    }
    for (const Reply& reply : replies) {
      // The kind's value serves as an index, which works because the requests are made in kind
      // order.
      auto& completion = controller_->requests[static_cast<size_t>(reply.kind)].second;
      if (reply.answer == Answer::failed) {
        completion(std::nullopt, foundation::Error{safari::SFErrorDomain, 1, "no extension"});
      } else {
        completion(safari::SFSiftwellState(reply.answer == Answer::enabled), std::nullopt);
      }
    }
    // The completions only queue their work on the main queue; without this the expectations would
    // run before it.
    runUntilIdle();
  }
  static std::vector<Reply> allEnabled(std::vector<BlockExtenionType> order) {
    std::vector<Reply> replies;
    for (BlockExtenionType kind : order) replies.push_back({kind, Answer::enabled});
    return replies;
  }
  static int guidePresentations() {
    int count = 0;
    for (const auto& record : ui::animationRecords()) {
      // The comparison adds 1 or 0, so only presentations of the guide count and those of alerts
      // do not.
      count += record.kind == "present" && record.subject == "BVGuidanceViewController";
    }
    return count;
  }
  // True only with nothing over the guide; a covered one gives false.
  static bool guideOnTop() {
    return dynamic_cast<BVGuidanceViewController*>(hollin::Util::topViewController().get()) != nullptr;
  }
};

TEST_F(SafariStateCheckTest, AnswerOrdersAndFailures) {
  using K = BlockExtenionType;
  const std::vector<BlockExtenionType> kindOrder(kAllBlockerKinds.begin(), kAllBlockerKinds.end());
  // Five enabled answers and one disabled: the third answer brings the guide up and the count ends
  // at 5, one short of dismissing it.
  const std::vector<Reply> oneOff = {{K::ads, Answer::enabled},    {K::annoyances, Answer::enabled},
                                     {K::trackers, Answer::disabled}, {K::custom, Answer::enabled},
                                     {K::region, Answer::enabled},  {K::safety, Answer::enabled}};
  struct Case {
    const char* name;
    // The checks run one after another on the same controller, and the presentations are counted
    // over all of them.
    std::vector<std::vector<Reply>> checks;
    int presentations;
    bool guideShown;
  };
  // In "turned on but one request fails" the first check presents the guide; the second gives five
  // enabled answers and one without a state, so the count stops at 5 and the guide stays: one
  // presentation, still shown. In "two off" the second disabled answer finds the guide up and adds
  // nothing.
  const std::vector<Case> cases = {
      {"all enabled", {allEnabled(kindOrder)}, 0, false},
      {"two off", {{{K::custom, Answer::disabled}, {K::ads, Answer::enabled}, {K::region, Answer::disabled}}}, 1, true},
      {"all off", {{{K::ads, Answer::disabled}, {K::annoyances, Answer::disabled}, {K::trackers, Answer::disabled},
                    {K::custom, Answer::disabled}, {K::region, Answer::disabled}, {K::safety, Answer::disabled}}},
       1, true},
      {"every request fails",
       {{{K::ads, Answer::failed}, {K::annoyances, Answer::failed}, {K::trackers, Answer::failed},
         {K::custom, Answer::failed}, {K::region, Answer::failed}, {K::safety, Answer::failed}}},
       0, false},
      {"turned on, answers in kind order", {oneOff, allEnabled(kindOrder)}, 1, false},
      {"turned on, the last kind answers first",
       {oneOff, allEnabled({K::safety, K::ads, K::annoyances, K::trackers, K::custom, K::region})}, 1, false},
      {"turned on, the last kind answers in the middle",
       {oneOff, allEnabled({K::region, K::custom, K::safety, K::trackers, K::annoyances, K::ads})}, 1, false},
      {"turned on but one request fails",
       {oneOff, {{K::ads, Answer::enabled}, {K::annoyances, Answer::enabled}, {K::trackers, Answer::failed},
                 {K::custom, Answer::enabled}, {K::region, Answer::enabled}, {K::safety, Answer::enabled}}},
       1, true},
      {"still one off in the next check", {oneOff, oneOff}, 1, true},
      {"off again after being dismissed", {oneOff, allEnabled(kindOrder), oneOff}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::clearAnimationRecords();
    for (const auto& replies : c.checks) check(replies);
    EXPECT_EQ(guidePresentations(), c.presentations);
    EXPECT_EQ(guideOnTop(), c.guideShown);
    // Runs only where the guide is expected to stay. Dismissing it at the end gives the next case
    // an empty chain to start from.
    if (guideOnTop()) {
      EXPECT_TRUE(hollin::Util::topViewController()->isModalInPresentation());
      EXPECT_FALSE(ui::driver::swipeDown()) << "the guide cannot be swiped away";
      controller_->dismiss(false);
    }
  }
}

// The guide leaves from wherever it stands in the presentation chain; what covered it stays over
// the app, in the same order, and what it covered stays beneath.
TEST_F(SafariStateCheckTest, TheGuideLeavesFromUnderWhatCoversIt) {
  using K = BlockExtenionType;
  // A single disabled answer is enough, since the guide does not wait for the other five.
  const std::vector<Reply> oneOff = {{K::trackers, Answer::disabled}};
  const std::vector<BlockExtenionType> kindOrder(kAllBlockerKinds.begin(), kAllBlockerKinds.end());
  struct Case {
    const char* name;
    std::vector<std::string> below;
    std::vector<std::string> above;
  };
  const std::vector<Case> cases = {
      {"alone", {}, {}},
      {"over an alert", {"下面"}, {}},
      {"under a card", {}, {"卡片"}},
      {"between two alerts", {"下面"}, {"上面"}},
      {"under a card with its own alert", {}, {"卡片", "卡片上的提示"}},
  };
  // The top controller is looked up on each call, so titles presented in turn stack one over
  // another.
  auto presentOnTop = [](const std::string& title) {
    hollin::Util::topViewController()->present(std::make_shared<ui::AlertController>(title, "", ui::AlertControllerStyle::alert), false);
  };
  // Lists what stands over the tab controller from the bottom up, with the guide under a fixed
  // name.
  auto chain = [this] {
    std::vector<std::string> titles;
    for (auto c = controller_->presentedViewController(); c; c = c->presentedViewController()) {
      titles.push_back(std::dynamic_pointer_cast<BVGuidanceViewController>(c) ? "guide" : c->title());
    }
    return titles;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left on screen, as the covering alerts are meant to outlive
    // the guide.
    controller_->dismiss(false);
    ui::clearAnimationRecords();
    for (const std::string& title : c.below) presentOnTop(title);
    check(oneOff);
    for (const std::string& title : c.above) presentOnTop(title);
    // The second check runs with the guide possibly covered. Looking only at the top controller
    // would miss it there and present another.
    check(oneOff);
    EXPECT_EQ(guidePresentations(), 1) << "the guide is up even when covered";

    check(allEnabled(kindOrder));
    // The guide drops out and the order is kept: lower alert, guide, upper alert becomes lower
    // alert, upper alert.
    std::vector<std::string> expected = c.below;
    expected.insert(expected.end(), c.above.begin(), c.above.end());
    EXPECT_EQ(chain(), expected);
  }
}

}  // namespace
}  // namespace brenvik
