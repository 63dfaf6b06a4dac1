/*
 * Drives the two-page guide by simulated taps and posted notifications, then checks its videos,
 * texts, page turns, opened addresses and lifetime. Most cases start from openGuide(), which goes
 * through the Filter tab, and reach the pages through page(). The fake device supplies the
 * language and records each opened address, so a case compares what was recorded before and after
 * a tap. The language has to be set before the guide opens, because the pages take their video
 * names when they are made.
 */
#include "Brenvik/Main/Guide/BVTagGuideViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/BVFilterViewController.h"
#include "Brenvik/Main/Filter/testing/FilterScreenTest.h"
#include "Brenvik/Main/Guide/FirstGuideVC.h"
#include "platform/Hollin/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"

namespace brenvik {
namespace {

class TagGuideTest : public testing::FilterScreenTest {
 protected:
  // Changes a copy of the current description, so the other device settings stay as they were.
  void setLanguage(const std::string& language) {
    device::Description description = device_->description();
    description.languageCode = language;
    device_->setDescription(description);
  }
  // The guide as the Filter tab's tag-blocking card presents it, drawn once: both pages are loaded.
  std::shared_ptr<BVTagGuideViewController> openGuide() {
    showInNavigation(std::make_shared<BVFilterViewController>());
    ui::driver::tap("现在启用");
    window_->layoutIfNeeded();
    // The cast gives null when nothing, or some other controller, is presented; cases that check
    // the result for null stop there instead of crashing.
    return std::dynamic_pointer_cast<BVTagGuideViewController>(navigation_->presentedViewController());
  }
  static std::shared_ptr<FirstGuideVC> page(BVTagGuideViewController& guide, size_t index) {
    return std::dynamic_pointer_cast<FirstGuideVC>(guide.guidePageContentView()->childViewControllers().at(index));
  }
  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    for (const device::Record& record : device_->records("openURL")) urls.push_back(record.details["url"]);
    return urls;
  }
  // Posts only the notification the pages observe; the application's own state is not touched.
  static void becomeActive() {
    foundation::NotificationCenter::defaultCenter().post(ui::UIApplicationDidBecomeActiveNotification);
  }
};

// The size test has to come first: the subtraction is unsigned and would wrap for a text shorter
// than its ending. For "a.mov" and ".mov" the comparison starts at 5 - 4 = 1.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "zh-Hant" is the telling row: it is Chinese too, yet must get the _EN videos and the global
// page. Each round ends with the tap that closes the guide, so the next can present a new one.
TEST_F(TagGuideTest, OnlySimplifiedChineseGetsTheChineseVideosAndTestPage) {
  struct Case {
    const char* language;
    const char* first;
    const char* last;
    const char* testPage;
  };
  const Case cases[] = {
      {"zh-Hans", "FirstStep_CN", "SecondStep_CN", kChineseTestPageURL},
      {"zh-Hant", "FirstStep_EN", "SecondStep_EN", kGlobalTestPageURL},
      {"en", "FirstStep_EN", "SecondStep_EN", kGlobalTestPageURL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    setLanguage(c.language);
    std::shared_ptr<BVTagGuideViewController> guide = openGuide();
    ASSERT_NE(guide, nullptr);
    std::shared_ptr<FirstGuideVC> first = page(*guide, 0);
    std::shared_ptr<FirstGuideVC> last = page(*guide, 1);
    EXPECT_EQ(first->introVideoName(), c.first);
    EXPECT_EQ(last->introVideoName(), c.last);
    for (const std::shared_ptr<FirstGuideVC>& shown : {first, last}) {
      EXPECT_TRUE(endsWith(shown->avPlayer()->currentItem()->url(), shown->introVideoName() + ".mov"));
      EXPECT_TRUE(shown->avPlayer()->isPlaying());
    }

    // Counting from what is already recorded keeps earlier rounds out of the check. Of the two
    // taps, the first only turns the page, so exactly one address is added.
    const size_t opened = openedURLs().size();
    ui::driver::tap("下一步");
    ui::driver::tap("下一步");
    ASSERT_EQ(openedURLs().size(), opened + 1);
    EXPECT_EQ(openedURLs().back(), c.testPage);
  }
}

TEST_F(TagGuideTest, EachPageShowsTheTextsOfItsStep) {
  std::shared_ptr<BVTagGuideViewController> guide = openGuide();
  struct Case {
    size_t index;
    CurrentStep step;
    const char* title;
    const char* detail;
  };
  const Case cases[] = {
      {0, CurrentStep::first, "手动标记引导标题0", "手动标记引导说明0"},
      {1, CurrentStep::last, "手动标记引导标题1", "手动标记引导说明1"},
  };
  for (const Case& c : cases) {
    std::shared_ptr<FirstGuideVC> shown = page(*guide, c.index);
    EXPECT_EQ(shown->currentStep(), c.step);
    // The enum's value serves as page number and as the digit ending the text keys, so 0 and 1
    // must agree in all three places.
    EXPECT_EQ(shown->pageIndicator.lock()->currentPage(), static_cast<int>(c.step));
    EXPECT_EQ(shown->introTitleLabel.lock()->text(), hollin::__(c.title));
    std::shared_ptr<ui::Label> detail = shown->introDetailLabel.lock();
    EXPECT_EQ(detail->text(), hollin::__(c.detail));
    // Line spacing sits in the attributed text's paragraph style, so that text must exist before
    // the next line reads through it.
    ASSERT_TRUE(detail->attributedText());
    EXPECT_EQ(detail->attributedText()->attributes().paragraphStyle->lineSpacing, 5);
  }
}

TEST_F(TagGuideTest, NextTurnsThePageThenClosesTheGuideBeforeOpeningTheTestPage) {
  std::shared_ptr<BVTagGuideViewController> guide = openGuide();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->guidePageContentView()->currentIndex(), 0);
  ui::driver::tap("下一步");
  EXPECT_EQ(guide->guidePageContentView()->currentIndex(), 1);
  EXPECT_TRUE(openedURLs().empty());

  std::shared_ptr<FirstGuideVC> last = page(*guide, 1);
  // A copy, not a reference: the setter below replaces the stored handler, and a reference would
  // then make the wrapper call itself.
  std::function<void()> closeGuide = last->lastStepNextTapHandler();
  // Starts as true so that the case also fails if the handler never runs.
  bool presentedWhenOpened = true;
  last->setLastStepNextTapHandler([&] {
    closeGuide();
    presentedWhenOpened = navigation_->presentedViewController() != nullptr;
    EXPECT_TRUE(openedURLs().empty()) << "the test page opens after the guide closes";
  });
  ui::driver::tap("下一步");
  EXPECT_FALSE(presentedWhenOpened);
  // No language is set in this case, so the expected page relies on the fixture starting in
  // "zh-Hans".
  EXPECT_EQ(openedURLs(), std::vector<std::string>{kChineseTestPageURL});
}

TEST_F(TagGuideTest, AVideoThatEndsStartsAgainAndResumesOnReturn) {
  std::shared_ptr<BVTagGuideViewController> guide = openGuide();
  std::shared_ptr<FirstGuideVC> first = page(*guide, 0);
  std::shared_ptr<FirstGuideVC> last = page(*guide, 1);
  const std::shared_ptr<avfoundation::Player>& player = first->avPlayer();
  // Both pages already began playing when they loaded, so play counts are compared as differences
  // from here.
  const int firstPlays = player->playCount();
  const int lastPlays = last->avPlayer()->playCount();

  // Moving off the start first makes the later 0 proof of a rewind.
  player->currentItem()->seek(4.2);
  player->currentItem()->playToEnd();
  EXPECT_EQ(player->currentItem()->currentTime(), 0);
  EXPECT_FALSE(player->currentItem()->hasEnded());
  EXPECT_EQ(player->playCount(), firstPlays + 1);
  // Both pages observe the end of any item. Each rewinds the item that ended and then plays its
  // own player, so this count rises by one although this page's video did not end.
  EXPECT_EQ(last->avPlayer()->playCount(), lastPlays + 1) << "every page hears every item's end";
  EXPECT_EQ(last->avPlayer()->currentItem()->currentTime(), 0);

  player->pause();
  // A position other than 0 shows that becoming active resumes playback without rewinding.
  player->currentItem()->seek(1.5);
  becomeActive();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->currentItem()->currentTime(), 1.5) << "on from where it paused";
}

TEST_F(TagGuideTest, AClosedGuideReleasesItsPagesAndNothingPlaysAfterwards) {
  std::weak_ptr<BVTagGuideViewController> weakGuide;
  std::vector<std::weak_ptr<FirstGuideVC>> pages;
  // Players are held strongly on purpose: they outlive the pages, so playback can still be
  // observed after those are gone. The guide and pages are held weakly, and the inner scope drops
  // the last strong references taken here.
  std::vector<std::shared_ptr<avfoundation::Player>> players;
  {
    std::shared_ptr<BVTagGuideViewController> guide = openGuide();
    weakGuide = guide;
    for (size_t i = 0; i < 2; ++i) {
      pages.push_back(page(*guide, i));
      players.push_back(page(*guide, i)->avPlayer());
    }
  }
  ui::driver::tap("下一步");
  ui::driver::tap("下一步");
  // Lets work still queued after closing finish before the pointers are checked.
  runUntilIdle();
  EXPECT_TRUE(weakGuide.expired());
  for (const std::weak_ptr<FirstGuideVC>& gone : pages) EXPECT_TRUE(gone.expired());

  std::vector<int> plays;
  for (const auto& player : players) {
    // Pausing and noting the counts sets a baseline; an observer that outlived its page would
    // start a player again or raise its count below.
    player->pause();
    plays.push_back(player->playCount());
  }
  becomeActive();
  players[0]->currentItem()->playToEnd();
  for (size_t i = 0; i < players.size(); ++i) {
    EXPECT_FALSE(players[i]->isPlaying());
    EXPECT_EQ(players[i]->playCount(), plays[i]);
  }
}

TEST_F(TagGuideTest, APageWithoutItsVideoStillShowsItsTextsAndButton) {
  // This guide is never shown; it only serves as the page's weakly held owner.
  auto guide = std::make_shared<BVTagGuideViewController>();
  auto missing = std::make_shared<FirstGuideVC>("NoSuchVideo", CurrentStep::first, guide);
  show(missing);
  EXPECT_EQ(missing->avPlayer()->currentItem(), nullptr);
  EXPECT_FALSE(missing->avPlayer()->isPlaying());
  // "page 1 of 2" comes from step 0 and the indicator's two pages.
  EXPECT_EQ(ui::renderScreen(),
            "screen FirstGuideVC\n"
            "  label \"" + hollin::__("手动标记引导标题0") + "\"\n"
            "  label \"" + hollin::__("手动标记引导说明0") + "\"\n"
            "  page 1 of 2\n"
            "  button \"下一步\"\n");
}

}  // namespace
}  // namespace brenvik
