/*
 * Tests the alerts by presenting them over the root screen and reading them back as the controller
 * that root_ presents. Answers go through choose(), and their effects are read from the stored
 * switches, the merged rule file and the device's Safari settings. The recommendation is tested
 * accepted, declined and withheld. An accepted one needs the clock moved on before Safari's rule
 * count can be read.
 */
#include "Brenvik/Util/Notices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Util/UD.h"
#include "Brenvik/testing/InstalledAppTest.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SafariSettings.h"
#include "platform/ui/AlertController.h"

namespace brenvik {
namespace {

// Stand for the activation guide and the tag-blocking guide, which the alert recognises by their
// class names.
class BVGuidanceViewController : public ui::ViewController {};
class BVTagGuideViewController : public ui::ViewController {};

// A button cut down to the two properties compared here, so that expected buttons can be written
// as literals and compared as one vector, order included.
struct ShownAction {
  std::string title;
  ui::AlertActionStyle style;
  bool operator==(const ShownAction&) const = default;
};

class NoticesTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override { showRootScreen(); }

  // Null when nothing is presented and also when the presented controller is not an alert, such as
  // a guide.
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(root_->presentedViewController());
  }
  static std::vector<ShownAction> actionsOf(const ui::AlertController& alert) {
    std::vector<ShownAction> shown;
    for (const auto& action : alert.actions()) shown.push_back({action->title(), action->style()});
    return shown;
  }
  // Edits a copy of the whole description and sets it back, so the device's other properties keep
  // their values.
  void setRegion(const std::string& region) {
    device::Description description = device_->description();
    description.regionCode = region;
    device_->setDescription(description);
  }
  // Reads the stored flag, which is set by an answer and not by the alert coming up; a missing
  // flag counts as false.
  bool recommendationShown() { return UD::store()->getBoolForKey(kHasTurnOnRecommendPushedKey, false); }
};

TEST_F(NoticesTest, InfoAlerts) {
  struct Case {
    std::function<void()> show;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { showInfoAlert("任意消息"); }, "任意消息"},
      {showRequiresIOS15Alert, "需要iOS15及以上的系统版本才能使用此功能"},
      {showEnableTagBlockingAlert, "需要先启用标记拦截功能才能正常使用此功能"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    c.show();
    std::shared_ptr<ui::AlertController> alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(actionsOf(*alert), (std::vector<ShownAction>{{"好的", ui::AlertActionStyle::defaultStyle}}));
    // The answer takes the alert away, and the wait leaves the root free for the next case's
    // alert.
    alert->choose(*alert->actions().front());
    runUntilIdle();
    EXPECT_EQ(root_->presentedViewController(), nullptr);
  }
}

TEST_F(NoticesTest, RecommendedSettingsAcceptedTurnOnChineseAndReloadTheRegionBlocker) {
  // The two lists hold different rules, so the output shows which was merged: with "block_Chinese"
  // on, it is the Chinese rule alone.
  writeRules("block_ignore.json", R"([{"trigger":{"url-filter":"^x:"},"action":{"type":"block"}}])");
  writeRules("block_Chinese.json", R"([{"trigger":{"url-filter":"cn-ads"},"action":{"type":"block"}}])");
  presentRecommendedSettingsAlert();

  std::shared_ptr<ui::AlertController> alert = presentedAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "提示");
  EXPECT_EQ(alert->message(), "是否想要启用推荐的拦截设置");
  EXPECT_EQ(actionsOf(*alert), (std::vector<ShownAction>{{"退下", ui::AlertActionStyle::cancel},
                                                         {"好的", ui::AlertActionStyle::destructive}}));
  EXPECT_FALSE(recommendationShown()) << "recorded once answered: a guide may yet come over it";
  EXPECT_FALSE(UD::store()->getBoolForKey("block_Chinese", false));

  // In the order checked above, back() is "好的" and front() is "退下". The flag, the switch and the
  // merged file are checked with no time passed, so all three must be in place when choose()
  // returns.
  alert->choose(*alert->actions().back());
  EXPECT_TRUE(recommendationShown());
  EXPECT_TRUE(UD::store()->getBoolForKey("block_Chinese", false));
  EXPECT_EQ(readRules("terravoxExt.json"), R"([{"trigger":{"url-filter":"cn-ads"},"action":{"type":"block"}}])");
  runFor(1.0);
  EXPECT_EQ(safari::SafariSettings(*device_).contentBlocker("com.Mirrowan.Brenvik.Terravox")->ruleCount, 1u);
}

TEST_F(NoticesTest, RecommendedSettingsDeclinedChangeNoList) {
  presentRecommendedSettingsAlert();
  std::shared_ptr<ui::AlertController> alert = presentedAlert();
  ASSERT_NE(alert, nullptr);
  alert->choose(*alert->actions().front());
  runUntilIdle();
  // Declining is an answer too, so the alert is not offered again.
  EXPECT_TRUE(recommendationShown());
  EXPECT_FALSE(UD::store()->getBoolForKey("block_Chinese", false));
  // No progress display means that no reload was started.
  EXPECT_EQ(visibleHUD(), nullptr);
}

TEST_F(NoticesTest, RecommendedSettingsOnlyInChinaAndNotOverAGuide) {
  setRegion("US");
  presentRecommendedSettingsAlert();
  EXPECT_EQ(root_->presentedViewController(), nullptr);
  EXPECT_FALSE(recommendationShown());

  setRegion("CN");
  for (const std::shared_ptr<ui::ViewController>& guide : std::vector<std::shared_ptr<ui::ViewController>>{
           std::make_shared<BVGuidanceViewController>(), std::make_shared<BVTagGuideViewController>()}) {
    SCOPED_TRACE(guide->typeName());
    root_->present(guide, false);
    // The region is "CN" by now, so only the guide can hold the alert back.
    presentRecommendedSettingsAlert();
    EXPECT_EQ(root_->presentedViewController(), guide);
    EXPECT_EQ(guide->presentedViewController(), nullptr) << "nothing presented over the guide";
    EXPECT_FALSE(recommendationShown());
    // The root must be free again before the next guide is presented on it.
    root_->dismiss(false);
    runUntilIdle();
  }
}

}  // namespace
}  // namespace brenvik
