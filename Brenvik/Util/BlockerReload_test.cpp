/*
 * Checks a reload from the first progress display to its dismissal: what the display says, what
 * Safari has loaded, and which signals and notifications follow. Each test rebuilds a kind's rule
 * file, starts the reload, then moves time on with runFor, since nothing reaches Safari in the
 * first second. The rebuild has to come first because its outcome decides what the reload reports.
 * Measured from the start, the result is due at 1.0 s and the display is gone at 2.5 s.
 */
#include "Brenvik/Util/BlockerReload.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/Notifications.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/UD.h"
#include "Brenvik/testing/InstalledAppTest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SafariSettings.h"

namespace brenvik {
namespace {

// One complete rule object. Tests wrap it in brackets to make a list, or leave the closing bracket
// off to make a truncated one.
const std::string kRule = R"({"trigger":{"url-filter":"ads"},"action":{"type":"block"}})";

// Counts the filter-changed posts of a test and gives it a root screen for the displays to appear
// on.
class BlockerReloadTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override {
    showRootScreen();
    // Rebuilds depend on this list; the failed-reload rating test removes it to make them fail.
    writeRules("block_ignore.json", testing::kIgnoreRules);
    // The observer captures the fixture, so its token is kept and TearDown removes it before the
    // fixture goes away.
    filterChanges_ = foundation::NotificationCenter::defaultCenter().addObserver(
        kBlockFilterChangedNotification, [this](const foundation::Notification&) { ++filterChangedPosts_; });
  }
  void TearDown() override { foundation::NotificationCenter::defaultCenter().removeObserver(filterChanges_); }

  // Fills and switches on just the first list of the kind. The bytes are written as given, so a
  // test can pass broken JSON or a rule that Safari refuses.
  void switchOn(BlockExtenionType kind, const std::string& listBytes) {
    std::string key(listKeys(kind).front());
    writeRules(listFileName(key), listBytes);
    UD::store()->setBool(true, key);
  }
  // Asks for the status anew on each call, so the same expression can be compared before and after
  // a reload.
  std::optional<safari::ContentBlockerStatus> safari(BlockExtenionType kind) {
    return safari::SafariSettings(*device_).contentBlocker(std::string(extensionBundleIdentifier(kind)));
  }

  foundation::NotificationCenter::Token filterChanges_ = 0;
  int filterChangedPosts_ = 0;
};

TEST_F(BlockerReloadTest, ShowsProgressReloadsAfterOneSecondAndDismissesAfterOneAndAHalf) {
  switchOn(BlockExtenionType::ads, "[" + kRule + "," + kRule + "]");
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  reloadWithProgress(BlockExtenionType::ads);

  std::shared_ptr<jgprogresshud::ProgressHUD> hud = visibleHUD();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->style(), jgprogresshud::Style::dark);
  EXPECT_EQ(hud->textLabel()->text(), "Safari正在处理规则");
  EXPECT_EQ(hud->indicatorView()->kind(), "spinner");

  // One millisecond short of the request delay; the step of 0.001 further down lands exactly on
  // 1.0 s.
  runFor(0.999);
  EXPECT_EQ(safari(BlockExtenionType::ads)->ruleCount, std::nullopt) << "asked Safari too early";
  EXPECT_EQ(hud->textLabel()->text(), "Safari正在处理规则");

  runFor(0.001);
  EXPECT_EQ(safari(BlockExtenionType::ads)->ruleCount, 2u);
  EXPECT_EQ(safari::SafariSettings(*device_).loadedRules("com.Mirrowan.Brenvik.Siftwell"),
            readRules("quellaryExt.json"));
  EXPECT_EQ(hud->textLabel()->text(), "处理完成");
  EXPECT_EQ(hud->indicatorView()->kind(), "success");
  EXPECT_EQ(haptics(), std::vector<std::string>{"notification success"});

  // 1.0 + 1.499 = 2.499 s after the start the display is still up, and the next millisecond takes
  // it away.
  runFor(1.499);
  EXPECT_EQ(visibleHUD(), hud);
  runFor(0.001);
  EXPECT_EQ(visibleHUD(), nullptr);
  EXPECT_EQ(filterChangedPosts_, 0);
}

TEST_F(BlockerReloadTest, SafariErrorIsShownWithTheErrorIndicator) {
  // The rule passes the rebuild and is refused only when Safari loads it, so the error shown here
  // is Safari's own and not a rebuild failure.
  switchOn(BlockExtenionType::safety, "[" + testing::kBadRule + "]");
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::safety), std::nullopt);
  reloadWithProgress(BlockExtenionType::safety);
  std::shared_ptr<jgprogresshud::ProgressHUD> hud = visibleHUD();
  runFor(1.0);

  std::optional<foundation::Error> error = safari(BlockExtenionType::safety)->lastError;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "WKErrorDomain");
  EXPECT_EQ(hud->textLabel()->text(), error->localizedDescription);
  EXPECT_EQ(hud->indicatorView()->kind(), "error");
  EXPECT_EQ(haptics(), std::vector<std::string>{"notification error"});
  EXPECT_EQ(filterChangedPosts_, 0) << "only a successful safety reload announces a change";
  runFor(1.5);
  EXPECT_EQ(visibleHUD(), nullptr);
}

TEST_F(BlockerReloadTest, OnlyASuccessfulSafetyReloadPostsFilterChanged) {
  for (BlockExtenionType kind : kAllBlockerKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    // All kinds share one fixture, so the count starts again for each of them.
    filterChangedPosts_ = 0;
    ASSERT_EQ(rebuildBlockerRules(kind), std::nullopt);
    reloadWithProgress(kind);
    // 1.0 s until the request plus 1.5 s of result: the display is gone before the next kind
    // starts.
    runFor(2.5);
    EXPECT_EQ(safari(kind)->lastError, std::nullopt);
    EXPECT_EQ(filterChangedPosts_, kind == BlockExtenionType::safety ? 1 : 0);
  }
}

// A rebuild that wrote nothing must not end in "处理完成": Safari reloads the previous file, but the
// display reports the failure.
TEST_F(BlockerReloadTest, FailedRebuildEndsInAnErrorDisplay) {
  // Stands for the output of an earlier rebuild. Its single rule is what Safari is expected to
  // load again below.
  writeRules("spoorlinExt.json", testing::kIgnoreRules);
  switchOn(BlockExtenionType::trackers, "[" + kRule);  // truncated
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::trackers), RebuildError::listInvalid);
  reloadWithProgress(BlockExtenionType::trackers);
  std::shared_ptr<jgprogresshud::ProgressHUD> hud = visibleHUD();
  runFor(1.0);

  EXPECT_EQ(hud->textLabel()->text(), kRebuildFailedText);
  EXPECT_EQ(hud->indicatorView()->kind(), "error");
  EXPECT_EQ(haptics(), std::vector<std::string>{"notification error"});
  EXPECT_EQ(safari(BlockExtenionType::trackers)->ruleCount, 1u) << "the previous file is loaded again";
  EXPECT_EQ(readRules("spoorlinExt.json"), testing::kIgnoreRules);

  // The failure belongs to that reload only.
  runFor(1.5);
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  reloadWithProgress(BlockExtenionType::ads);
  runFor(1.0);
  EXPECT_EQ(visibleHUD()->textLabel()->text(), "处理完成");
}

// Three successful reloads bring up one review request, not one per reload.
TEST_F(BlockerReloadTest, SuccessfulReloadsCountTowardsTheRatingPrompt) {
  for (int i = 0; i < 3; ++i) {
    rebuildBlockerRules(BlockExtenionType::ads);
    reloadWithProgress(BlockExtenionType::ads);
    runFor(2.5);
  }
  EXPECT_EQ(device_->records("review-request").size(), 1u);
}

TEST_F(BlockerReloadTest, FailedReloadsDoNotCountTowardsTheRatingPrompt) {
  // Without the ignore list each rebuild below fails, so the three reloads end in the error
  // display and no positive event is counted.
  foundation::removeItem(rules() / "block_ignore.json");
  for (int i = 0; i < 3; ++i) {
    rebuildBlockerRules(BlockExtenionType::ads);
    reloadWithProgress(BlockExtenionType::ads);
    runFor(2.5);
  }
  EXPECT_TRUE(device_->records("review-request").empty());
}

// The second reload starts 0.5 s after the first, so their displays overlap. Neither may replace
// or dismiss the other.
TEST_F(BlockerReloadTest, TwoReloadsInFlightEachHaveTheirOwnDisplay) {
  rebuildBlockerRules(BlockExtenionType::ads);
  reloadWithProgress(BlockExtenionType::ads);
  runFor(0.5);
  rebuildBlockerRules(BlockExtenionType::region);
  reloadWithProgress(BlockExtenionType::region);
  EXPECT_EQ(root_->view()->subviews().size(), 2u);
  runFor(2.0);  // the first is dismissed at 2.5, the second shows its result at 1.5
  EXPECT_EQ(root_->view()->subviews().size(), 1u);
  // The second display goes at 0.5 + 2.5 = 3.0 s, so at 3.5 s the screen is empty.
  runFor(1.0);
  EXPECT_EQ(root_->view()->subviews().size(), 0u);
  EXPECT_EQ(haptics(), (std::vector<std::string>{"notification success", "notification success"}));
}

}  // namespace
}  // namespace brenvik
