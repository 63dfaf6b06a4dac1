// The main road through the application on a simulated device, as a person walks it: the first
// launch, the activation guide while Safari's content blockers are off, the blockers turned on,
// the ads list switched on from Home, and Safari's status after the reload.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brenvik/AppDelegate.h"
#include "Brenvik/Main/Home/VC/BVHomeViewController.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SafariSettings.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kAdsBlocker = "com.Mirrowan.Brenvik.Siftwell";

class MainRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform library is built into the bundle's Frameworks folder: the bundle is two levels up.
    Dl_info library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&foundation::Bundle::setMain), &library), 0);
    const std::filesystem::path app = std::filesystem::path(library.dli_fname).parent_path().parent_path();
    ASSERT_TRUE(std::filesystem::exists(app / "PlugIns")) << app;
    foundation::Bundle::setMain(app);
  }

  void runFor(double seconds) { device_->dispatch().runFor(seconds); }

  device::testing::TemporaryDevice device_;
  platform_testing::SharedStateGuard sharedState_;
};

TEST_F(MainRoadTest, FromFirstLaunchToTheAdsBlockerLoadedInSafari) {
  ui::Application::shared().launch(std::make_shared<brenvik::AppDelegate>());
  device_->dispatch().runUntilIdle();
  EXPECT_THAT(ui::renderScreen(), HasSubstr("screen BVGuidanceViewController\n")) << "every blocker is off";
  EXPECT_THAT(ui::renderScreen(), HasSubstr("label \"激活Brenvik广告拦截器\""));
  EXPECT_FALSE(ui::driver::swipeDown()) << "the guide cannot be swiped away";

  safari::SafariSettings safari(*device_);
  safari.setAllEnabled(true);
  ui::Application::shared().enterBackground();
  ui::Application::shared().enterForeground();
  device_->dispatch().runUntilIdle();
  const std::string home = ui::renderScreen();
  EXPECT_THAT(home, Not(HasSubstr("BVGuidanceViewController"))) << "all six blockers are on";
  EXPECT_THAT(home, HasSubstr("screen BVHomeViewController"));
  EXPECT_THAT(home, HasSubstr("label \"已开启 0 个\""));

  // The recommended lists are offered once, in China; the user declines.
  ui::driver::tap("退下");
  ui::driver::toggle("拦截广告");
  EXPECT_THAT(ui::renderScreen(), HasSubstr("progress [spinner] \"Safari正在处理规则\""));
  runFor(1.0);
  EXPECT_THAT(ui::renderScreen(), HasSubstr("progress [success] \"处理完成\""));

  const std::optional<safari::ContentBlockerStatus> ads = safari.contentBlocker(kAdsBlocker);
  ASSERT_TRUE(ads.has_value());
  EXPECT_TRUE(ads->enabled);
  EXPECT_FALSE(ads->lastError.has_value());
  const auto adsRules = static_cast<size_t>(brenvik::UD::store()->getFloatForKey("block_ads.json_count"));
  EXPECT_GT(adsRules, 0u);
  EXPECT_EQ(ads->ruleCount, adsRules) << "the merged ads list alone";
  EXPECT_EQ(safari.loadedRules(kAdsBlocker), foundation::readFile(*brenvik::rulesDirectoryURL() / "quellaryExt.json"));

  runFor(1.5);
  const std::string after = ui::renderScreen();
  EXPECT_THAT(after, Not(HasSubstr("progress")));
  EXPECT_THAT(after, HasSubstr("label \"已开启 1 个\""));
  EXPECT_THAT(after, HasSubstr("label \"" + brenvik::ruleCountText(static_cast<long long>(adsRules)) + " 条生效\""));
}

}  // namespace
