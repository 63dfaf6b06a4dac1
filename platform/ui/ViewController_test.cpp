/*
 * Checks how controllers present and dismiss one another: the order of the lifecycle callbacks,
 * the links between presenter and presented, how long a dismissed controller lives, and what is
 * recorded. Controllers from make() write their lifecycle steps into one shared log, which gives
 * the order across controllers. A test first shows a root in the window, since a controller
 * outside it presents nothing.
 */
#include "platform/ui/ViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::RecordingController;

class PresentationTest : public testing::ScreenTest {
 protected:
  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, log_);
  }
  // Shared with the controllers, so one of them can still write its release line after the test
  // has dropped its own pointer.
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(PresentationTest, PresentChainRunsLifecycleAndLinksBothWays) {
  auto root = make("root");
  show(root);
  // Showing the root has logged its own callbacks; clearing them leaves only those of the
  // presentation.
  log_->clear();

  auto sheet = make("sheet");
  sheet->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  bool presented = false;
  root->present(sheet, true, [&] { presented = true; });
  // The completion has run by the time present returns, even with the animated flag set.
  EXPECT_TRUE(presented);
  // A full-screen sheet takes the presenter off screen, so the root gets both disappear callbacks,
  // and its second one comes only after the sheet has appeared.
  EXPECT_THAT(*log_, ElementsAre("root willDisappear", "sheet load", "sheet willAppear", "sheet didAppear",
                                 "root didDisappear"));
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), root);

  auto card = make("card");  // a page sheet leaves the presenter on screen
  sheet->present(card, true);
  EXPECT_EQ(sheet->presentedViewController(), card);
  EXPECT_EQ(card->presentingViewController(), sheet);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(card->isVisible());

  // A controller that already presents one presents no other.
  bool second = false;
  // A refused presentation does not run its completion and leaves the existing link as it was.
  root->present(make("other"), true, [&] { second = true; });
  EXPECT_FALSE(second);
  EXPECT_EQ(root->presentedViewController(), sheet);
}

TEST_F(PresentationTest, DismissFromTheBottomTakesTheWholeChainAndKeepsItUntilTheCompletion) {
  auto root = make("root");
  show(root);
  // Weak pointers, with the strong ones confined to the block below, leave the presentation chain
  // as what keeps the two controllers alive.
  std::weak_ptr<ViewController> sheet, card;
  {
    auto s = make("sheet");
    s->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    auto c = make("card");
    root->present(s, false);
    s->present(c, false);
    sheet = s;
    card = c;
  }
  log_->clear();

  bool aliveInCompletion = false;
  root->dismiss(true, [&] {
    aliveInCompletion = sheet.lock() && card.lock();
    log_->push_back("completion");
  });

  EXPECT_TRUE(aliveInCompletion);
  EXPECT_TRUE(sheet.expired());
  EXPECT_TRUE(card.expired());
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // Seven ordered lines and two releases. The size is asserted first because begin() + 7 below is
  // valid only when that many entries exist.
  ASSERT_EQ(log_->size(), 9u);
  // Both phases run from the top of the chain downwards: card, sheet, then the root that comes
  // back. The completion follows the last callback and precedes the releases.
  EXPECT_THAT(std::vector<std::string>(log_->begin(), log_->begin() + 7),
              ElementsAre("card willDisappear", "sheet willDisappear", "root willAppear", "card didDisappear",
                          "sheet didDisappear", "root didAppear", "completion"));
  // The order in which the two controllers are released is left open.
  EXPECT_THAT(std::vector<std::string>(log_->begin() + 7, log_->end()),
              UnorderedElementsAre("card release", "sheet release"));
}

TEST_F(PresentationTest, PresentedControllerDismissesItself) {
  auto root = make("root");
  show(root);
  std::weak_ptr<ViewController> weakSheet;
  bool completed = false;
  {
    auto sheet = make("sheet");
    weakSheet = sheet;
    root->present(sheet, true);
  }
  // The temporary from lock() owns the sheet until this statement ends, so its expiry can be
  // checked only in a later one.
  weakSheet.lock()->dismiss(true, [&] { completed = weakSheet.lock() != nullptr; });
  EXPECT_TRUE(completed);
  EXPECT_TRUE(weakSheet.expired());
}

// The request climbs from inner through the navigation controller to the tab controller, which
// becomes the presenter. Asked for what it presents, inner still answers with the guide, and a
// dismiss sent to inner ends the presentation held by the tabs.
TEST_F(PresentationTest, ControllerInsideContainersPresentsThroughTheRoot) {
  auto inner = make("inner");
  auto nav = std::make_shared<NavigationController>(inner);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({nav});
  show(tabs);

  auto guide = make("guide");
  inner->present(guide, true);
  EXPECT_EQ(tabs->presentedViewController(), guide);
  EXPECT_EQ(inner->presentedViewController(), guide);
  EXPECT_EQ(guide->presentingViewController(), tabs);

  inner->dismiss(true);
  EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, NothingIsPresentedFromAControllerOutsideTheWindow) {
  auto detached = make("detached");
  bool completed = false;
  detached->present(make("sheet"), true, [&] { completed = true; });
  EXPECT_FALSE(completed);
  EXPECT_EQ(detached->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, PresentAndDismissAreRecordedWithTheirAnimatedFlag) {
  auto root = make("root");
  show(root);
  root->present(make("sheet"), false);
  root->dismiss(true);
  const auto& records = animationRecords();
  // Showing the root adds no record of its own, so the present and the dismiss sit at indexes 0
  // and 1.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, "present");
  // The subject is the C++ type's name, not the name given to make().
  EXPECT_EQ(records[0].subject, "RecordingController");
  EXPECT_FALSE(records[0].animated);
  EXPECT_EQ(records[1].kind, "dismiss");
  EXPECT_TRUE(records[1].animated);
}

}  // namespace
}  // namespace ui
