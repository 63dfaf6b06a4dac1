/*
 * Launches the real delegate on a simulated installed device and checks what the launch leaves
 * behind: tabs, rule files, shared defaults, push registration and alerts. The base fixture's
 * launch() starts the app and waits until it is idle; one derived fixture adds helpers for the
 * first-launch guide, another runs the same launch on an older system. Several tests read the
 * rendered screen as text, so they depend on the exact wording and controller names shown there.
 * Settings that steer a launch have to be in place before launch() is called.
 */
#include "Brenvik/AppDelegate.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/RootTabs.h"
#include "Brenvik/Util/GroupDefaults.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/ThemeColors.h"
#include "Brenvik/Util/UD.h"
#include "Brenvik/testing/InstalledAppTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "platform/Hollin/Preset.h"
#include "platform/UserNotifications/NotificationState.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mmkv/MMKV.h"
#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"
#include "platform/safari/ContentRuleCompiler.h"
#include "platform/safari/SafariSettings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationDelegateClass.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace brenvik {
namespace {

class AppDelegateTest : public testing::InstalledAppTest {
 protected:
  // The description goes to the base as the fixture is constructed, so a derived fixture picks its
  // system version there and not in the test body.
  explicit AppDelegateTest(const device::Description& description = device::Description())
      : InstalledAppTest(description) {}

  std::shared_ptr<AppDelegate> launch() {
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().launch(delegate);
    runUntilIdle();
    return delegate;
  }
};

TEST_F(AppDelegateTest, BuildsTheRootTabsWithHomeSelected) {
  std::shared_ptr<AppDelegate> delegate = launch();
  ASSERT_NE(delegate->window(), nullptr);
  EXPECT_TRUE(delegate->window()->isKeyWindow());
  EXPECT_EQ(delegate->window()->backgroundColor(), ThemeColors::background());

  auto tabs = std::dynamic_pointer_cast<BubbleTabBarController>(delegate->window()->rootViewController());
  ASSERT_NE(tabs, nullptr);
  struct Item {
    std::string title;
    std::string image;
    int tag;
    // Lets the whole list be compared at once, so a wrong title, image, tag or order fails the
    // same check.
    bool operator==(const Item&) const = default;
  };
  std::vector<Item> items;
  for (const auto& controller : tabs->viewControllers()) {
    const auto& item = controller->tabBarItem();
    items.push_back({item->title(), item->image()->name(), item->tag()});
  }
  // Tags do not follow position: the second item has tag 2 and the third has tag 1. The selected
  // index checked below counts positions, so 1 means the ad-blocking tab.
  EXPECT_EQ(items, (std::vector<Item>{{"过滤器", "Filter_TabBar", 0},
                                      {"广告拦截", "AdBlock_TabBar", 2},
                                      {"设置", "Setting_TabBar", 1}}));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(tabs->tabBar()->tintColor(),
            ui::Color::dynamic(hollin::UIColor(0x272E7B, 1.0), hollin::UIColor(0xFFFFFF, 1.0)));
  EXPECT_NE(ui::renderScreen().find("广告拦截"), std::string::npos);
}

// Every shipped list is installed, counted, and valid for Safari; only the user's own lists ship
// empty.
TEST_F(AppDelegateTest, FirstLaunchInstallsTheShippedArchive) {
  launch();
  // This file is added by hand to those derived from the list keys, so it gets the same checks.
  std::vector<std::string> files = {"block_ignore.json"};
  for (std::string_view key : kAllListKeys) files.push_back(listFileName(key));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::optional<std::string> bytes = readRules(file);
    ASSERT_TRUE(bytes.has_value());
    // The default of -1 tells a count that was never stored from a stored count of 0, which is
    // valid for an empty list.
    EXPECT_GE(UD::store()->getFloatForKey(ruleCountKey(file), -1), 0);
    // These two must be exactly an empty array, and they skip the compile check that the other
    // lists go through.
    if (file == "block_whiteList.json" || file == "block_blackList.json") {
      EXPECT_EQ(*bytes, "[]");
      continue;
    }
    auto compiled = safari::ContentRuleCompiler::compile(*bytes);
    EXPECT_TRUE(compiled.ok()) << (compiled.ok() ? "" : compiled.error().localizedDescription);
  }
  EXPECT_GT(UD::store()->getFloatForKey("block_ads.json_count", 0), 0);
  EXPECT_EQ(UD::store()->getFloatForKey("block_ignore.json_count", 0), 1);
  EXPECT_EQ(UD::store()->getStringForKey(kPreviousVersionKey), "3.2.0");

  auto group = foundation::UserDefaults::suite(kAppGroupIdentifier);
  std::optional<nlohmann::json> rules = group->objectForKey(kGetRulesKey);
  ASSERT_TRUE(rules);
  EXPECT_EQ((*rules)[kShowMoreStatusKey], false);
  EXPECT_EQ((*rules)[kJumpAppStatusKey], false);
}

TEST_F(AppDelegateTest, RemoteNotificationShowsItsAlert) {
  launch();
  ui::Application::shared().deliverRemoteNotification({{"content", "你好"}, {"ok", "好"}});
  // The alert is looked for only after a second of device time, not straight after delivery.
  runFor(1.0);
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(hollin::Util::topViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "你好");
}

// The launch asks for alert, badge and sound and registers; the device's token reaches the push
// library through its exchanged method (and the app's own), and is stored for the core.
TEST_F(AppDelegateTest, TheLaunchRegistersForPushAndKeepsTheReplacedToken) {
  std::shared_ptr<AppDelegate> delegate = launch();
  // Reads what the device recorded during the launch. A single entry shows that permission was
  // asked once and not repeated.
  const std::vector<device::Record> asked = device_->records("requestAuthorization");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].details["options"], 7);
  EXPECT_EQ(device_->records("registerForRemoteNotifications").size(), 1u);
  const std::string token = usernotifications::NotificationState::read(*device_).deviceToken;
  ASSERT_EQ(token.size(), 32u);
  // Tokens are kept as binary JSON values. A missing key or a value of another type gives an empty
  // string, so the comparison fails with a readable difference instead of an exception.
  auto stored = [](const char* key) {
    const nlohmann::json value = olcommon::OLConfigureCache::objectWithKey(key).value_or(nlohmann::json());
    return value.is_binary() ? std::string(value.get_binary().begin(), value.get_binary().end()) : std::string();
  };
  EXPECT_EQ(stored("kNotivoUserDefaultKeyForDeviceToken"), token);
  const std::shared_ptr<const objc::Class> delegateClass = objc::object_getClass(*delegate->runtimeObject());
  EXPECT_EQ(objc::NSStringFromClass(delegateClass), "AppDelegate");
  // Looks on the delegate's runtime class for the prefixed twin of the token callback, which must
  // be there beside the app's own method.
  EXPECT_TRUE(objc::class_getInstanceMethod(delegateClass, "ol_application:didRegisterForRemoteNotificationsWithDeviceToken:"));

  // A second token, 32 bytes of 0xAB, stands for a changed registration: it must take the current
  // key, while the first token moves to the old-token key.
  ui::Application::shared().deliverDeviceToken(std::vector<uint8_t>(32, 0xAB));
  runUntilIdle();
  EXPECT_EQ(stored("kNotivoUserDefaultKeyForDeviceToken"), std::string(32, '\xAB'));
  EXPECT_EQ(stored("kNotivoUserDefaultKeyForOldDeviceToken"), token);
}

// A first launch in China: the recommended-settings alert comes first and the guide over it. A
// promotion card or a payload alert that arrives over the guide stays once the blockers are on.
class FirstLaunchGuideTest : public AppDelegateTest {
 protected:
  void turnBlockersOnAndReturn() {
    safari::SafariSettings(*device_).setAllEnabled(true);
    // Enabling the blockers changes only Safari's settings. The trip to the background and back is
    // what lets the app find out and take the guide down.
    ui::Application::shared().enterBackground();
    ui::Application::shared().enterForeground();
    runUntilIdle();
  }
  static bool guideShown() { return ui::renderScreen().find("BVGuidanceViewController") != std::string::npos; }
  static bool recommendedSettingsShown() {
    return ui::renderScreen().find("是否想要启用推荐的拦截设置") != std::string::npos;
  }
};

TEST_F(FirstLaunchGuideTest, APromotionCardOverTheGuideStays) {
  // Stored before the launch, because the card has to be up by the time launch() returns.
  ASSERT_TRUE(hollin::JSON::update({{"S.UpdateAlert.Enabled", true},
                                    {"S.UpdateAlert.GapLaunch", 2},
                                    {"S.UpdateAlert.Contents", {{"mainTitle", "限时优惠"}, {"actionTitle", "去看看"}}}}));
  launch();
  ASSERT_TRUE(guideShown());

  // The guide now lies between the recommended-settings alert and the card. It must go without
  // taking the card above it along.
  turnBlockersOnAndReturn();
  const std::string screen = ui::renderScreen();
  EXPECT_NE(screen.find("限时优惠"), std::string::npos) << screen;
  EXPECT_FALSE(guideShown()) << screen;

  // Closing from the top down proves the order of what is left: first the card, then the
  // recommended-settings alert, then the home screen.
  ui::driver::tap("Alert_Close");
  EXPECT_TRUE(recommendedSettingsShown()) << "the alert beneath the guide is still there";
  ui::driver::tap("退下");
  EXPECT_FALSE(guideShown());
  EXPECT_NE(ui::renderScreen().find("screen BVHomeViewController"), std::string::npos);
}

TEST_F(FirstLaunchGuideTest, APayloadAlertOverTheGuideStays) {
  launch();
  ui::Application::shared().deliverRemoteNotification({{"content", "新规则"}, {"ok", "好"}});
  runFor(1.0);
  ASSERT_NE(ui::renderScreen().find("新规则"), std::string::npos);

  // The same check as for the card, but with an alert that arrives after the launch and not as
  // part of it.
  turnBlockersOnAndReturn();
  EXPECT_NE(ui::renderScreen().find("新规则"), std::string::npos);
  EXPECT_FALSE(guideShown());
  ui::driver::tap("好");
  EXPECT_TRUE(recommendedSettingsShown());
  EXPECT_FALSE(guideShown());
}

TEST_F(FirstLaunchGuideTest, TheRecommendedSettingsAlertBeneathTheGuideComesAgainAtALaterLaunch) {
  // Reads the flag afresh on each call, and an unset flag counts as not yet answered.
  auto recorded = [] { return UD::store()->getBoolForKey(kHasTurnOnRecommendPushedKey, false); };
  launch();
  ASSERT_TRUE(guideShown());
  EXPECT_FALSE(recorded()) << "nobody has seen it: the guide covers it";

  // With the blockers already on, the next launch shows no guide, so the alert is finally in plain
  // view. Only answering it sets the flag.
  safari::SafariSettings(*device_).setAllEnabled(true);
  device_.relaunch();
  launch();
  EXPECT_FALSE(guideShown());
  ASSERT_TRUE(recommendedSettingsShown());
  ui::driver::tap("退下");
  EXPECT_TRUE(recorded());

  // A third launch on the same device shows that the answer outlives the process.
  device_.relaunch();
  launch();
  EXPECT_FALSE(recommendedSettingsShown()) << "once answered, never again";
}

class AppDelegateBeforeIOS13Test : public AppDelegateTest {
 protected:
  AppDelegateBeforeIOS13Test() : AppDelegateTest(system("12.5")) {}
  // Static because the constructor calls it to build the base's argument, before the base exists.
  static device::Description system(const std::string& version) {
    device::Description description;
    description.osVersion = version;
    return description;
  }
};

TEST_F(AppDelegateBeforeIOS13Test, WindowIsPlainWhite) {
  std::shared_ptr<AppDelegate> delegate = launch();
  EXPECT_EQ(delegate->window()->backgroundColor(), hollin::UIColor(0xFFFFFF, 1.0));
  // On 12.5 the shared group has no rules entry, while the first-launch test on the default system
  // requires one.
  EXPECT_FALSE(foundation::UserDefaults::suite(kAppGroupIdentifier)->objectForKey(kGetRulesKey));
  EXPECT_TRUE(readRules("block_ads.json").has_value()) << "the install does not depend on the system";
}

}  // namespace
}  // namespace brenvik
