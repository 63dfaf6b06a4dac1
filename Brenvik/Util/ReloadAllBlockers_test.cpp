/*
 * Rebuilds and reloads every blocker kind and checks what the user sees and what is announced. The
 * fixture installs the ignore rules and counts the safety blocker's change notification. The tests
 * then move the clock with runFor(), past the delay before Safari is asked and past the time the
 * result stays up, and read the output files, Safari's status and the progress display.
 */
#include "Brenvik/Util/ReloadAllBlockers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Brenvik/Util/BlockerReload.h"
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


class ReloadAllBlockersTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override {
    showRootScreen();
    writeRules(kIgnoreListFileName, testing::kIgnoreRules);
    filterChanges_ = foundation::NotificationCenter::defaultCenter().addObserver(
        kBlockFilterChangedNotification, [this](const foundation::Notification&) { ++filterChangedPosts_; });
  }
  // The observer captures this fixture, so it has to be removed before the fixture goes.
  void TearDown() override { foundation::NotificationCenter::defaultCenter().removeObserver(filterChanges_); }

  std::optional<safari::ContentBlockerStatus> safari(BlockExtenionType kind) {
    return safari::SafariSettings(*device_).contentBlocker(std::string(extensionBundleIdentifier(kind)));
  }
  // Counts "show" records, so a display that has already gone is still counted, which visibleHUD()
  // could not tell.
  size_t displaysShown() const {
    size_t shown = 0;
    for (const device::Record& record : device_->records("progress-hud")) shown += record.details["action"] == "show";
    return shown;
  }

  foundation::NotificationCenter::Token filterChanges_ = 0;
  int filterChangedPosts_ = 0;
};

TEST_F(ReloadAllBlockersTest, EveryBlockerReloadsUnderOneDisplay) {
  rebuildAndReloadAllBlockers();
  // No list is switched on, so each output is just the ignore rules. The files are there as soon
  // as the call returns.
  for (BlockExtenionType kind : kAllBlockerKinds) EXPECT_EQ(readRules(std::string(outputFileName(kind))), testing::kIgnoreRules);
  ASSERT_NE(visibleHUD(), nullptr);
  EXPECT_EQ(visibleHUD()->textLabel()->text(), "Safari正在处理规则");
  // 0.999 s and then 0.001 s close in on the 1.0 s delay: no rule count just before it, a count of
  // 1 once it is reached.
  runFor(0.999);
  EXPECT_EQ(safari(BlockExtenionType::ads)->ruleCount, std::nullopt);
  runFor(0.001);
  for (BlockExtenionType kind : kAllBlockerKinds) EXPECT_EQ(safari(kind)->ruleCount, 1u);
  EXPECT_EQ(visibleHUD()->textLabel()->text(), "处理完成");
  EXPECT_EQ(visibleHUD()->indicatorView()->kind(), "success");
  EXPECT_EQ(haptics(), std::vector<std::string>{"notification success"});
  EXPECT_EQ(filterChangedPosts_, 1) << "the safety blocker was reloaded";
  EXPECT_EQ(displaysShown(), 1u);
  runFor(1.5);
  EXPECT_EQ(visibleHUD(), nullptr);
}

// The first failure in kind order is shown, be it a rebuild that wrote nothing or Safari's refusal.
TEST_F(ReloadAllBlockersTest, TheFirstFailureInKindOrderIsShown) {
  writeRules("block_trackers.json", "[" + testing::kBadRule + "]");  // Safari refuses it
  writeRules("block_malware.json", "{}");                   // the rebuild refuses it
  UD::store()->setBool(true, "block_trackers");
  UD::store()->setBool(true, "block_malware");
  rebuildAndReloadAllBlockers();
  std::shared_ptr<jgprogresshud::ProgressHUD> hud = visibleHUD();
  runFor(1.0);
  EXPECT_TRUE(safari(BlockExtenionType::trackers)->lastError.has_value());
  EXPECT_EQ(hud->textLabel()->text(), safari(BlockExtenionType::trackers)->lastError->localizedDescription);
  EXPECT_EQ(hud->indicatorView()->kind(), "error");
  // While a failure is shown, no change of the safety blocker is announced.
  EXPECT_EQ(filterChangedPosts_, 0);
  // Lets the first display go away, so that visibleHUD() below finds the one of the second reload.
  runFor(1.5);

  // With the trackers list off, Safari no longer refuses that kind, and the failed rebuild behind
  // it becomes the first failure in kind order.
  UD::store()->setBool(false, "block_trackers");
  rebuildAndReloadAllBlockers();
  hud = visibleHUD();
  runFor(1.0);
  EXPECT_EQ(hud->textLabel()->text(), kRebuildFailedText);
  EXPECT_EQ(safari(BlockExtenionType::ads)->lastError, std::nullopt) << "the other blockers still reloaded";
}

}  // namespace
}  // namespace brenvik
