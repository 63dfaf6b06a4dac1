// A method exchange on "UIViewController", made through the object runtime before the app
// launches, sees every screen of the app appear and disappear as a person walks through it, while
// the screens still do their own work: the app looks and behaves as without it.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brenvik/AppDelegate.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"
#include "platform/safari/SafariSettings.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"
#include "tests/testing/BuiltAppBundle.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Recorder methods are built on a helper class, copied to UIViewController under the second name
// of each pair, and then swapped with the method of the first name. From then on a call to the
// first name runs the recorder, which notes the screen and passes the call on through the second
// name. The test alternates between a tap, which drains the device's queue, and taking the list of
// what was seen.
constexpr std::pair<const char*, const char*> kWatched[] = {{"viewDidAppear:", "watch_viewDidAppear:"},
                                                            {"viewDidDisappear:", "watch_viewDidDisappear:"}};

class ScreenAppearanceExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenario_testing::useBuiltAppBundle();
    // With the blockers on, the launch goes to Home; the activation guide would otherwise add a
    // screen to the first expected list.
    safari::SafariSettings(*device_).setAllEnabled(true);
    // The recorder holds its own share of the list, so the list lives as long as an installed
    // method can still write to it.
    auto watcher = [seen = seen_](const char* event, const char* original) {
      return [seen, event, original](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
        // The name comes from the object's actual class, so a subclass is listed as itself, as in
        // "BVHomeViewController appeared". It is noted before the original runs, so a screen shown
        // by that original comes later in the list.
        seen->push_back(objc::NSStringFromClass(objc::object_getClass(self)) + " " + event);
        // After the exchange the watch_ name leads to the original implementation. Without the
        // exchange this call would come back to the recorder itself.
        return self.perform(original, arguments);
      };
    };
    // "v@:B" describes a method that returns nothing and takes the object, the selector and one
    // boolean, the shape of viewDidAppear: with its animated flag.
    const objc::ClassRegistrar tools(
        objc::Class("ScreenWatchTools")
            .instanceMethod(kWatched[0].second, "v@:B", watcher("appeared", kWatched[0].second))
            .instanceMethod(kWatched[1].second, "v@:B", watcher("disappeared", kWatched[1].second)));
    const std::shared_ptr<const objc::Class> watchTools = objc::lookUpClass("ScreenWatchTools");
    for (const auto& [original, replacement] : kWatched) {
      const objc::Method method = objc::class_getInstanceMethod(watchTools, replacement);
      // The exchange looks up both names on UIViewController, so the replacement must be added
      // there first.
      ASSERT_TRUE(objc::class_addMethod(viewController(), replacement, objc::method_getImplementation(method),
                                        objc::method_getTypeEncoding(method)));
      exchange(original, replacement);
    }
  }

  static std::shared_ptr<const objc::Class> viewController() { return objc::lookUpClass("UIViewController"); }
  // A swap is symmetric: a second one for the same pair would put the originals back, so it runs
  // once for each pair.
  static void exchange(const char* original, const char* replacement) {
    objc::method_exchangeImplementations(objc::class_getInstanceMethod(viewController(), original),
                                         objc::class_getInstanceMethod(viewController(), replacement));
  }
  // What the exchanged methods saw since the last call.
  std::vector<std::string> takeSeen() { return std::exchange(*seen_, {}); }
  // Draining before returning lets the whole transition finish, so its events fall into the next
  // takeSeen().
  void tap(const std::string& target) {
    ui::driver::tap(target);
    device_->dispatch().runUntilIdle();
  }

  // Must stay above the guard: members are destroyed in reverse order, so the guard restores the
  // shared state while the device still exists.
  device::testing::TemporaryDevice device_;
  const std::shared_ptr<std::vector<std::string>> seen_ = std::make_shared<std::vector<std::string>>();
  // Takes the exchange away again, with the app.
  platform_testing::SharedStateGuard sharedState_;
};

TEST_F(ScreenAppearanceExchangeTest, EveryScreenIsSeenOnceAsItAppearsAndDisappears) {
  ui::Application::shared().launch(std::make_shared<brenvik::AppDelegate>());
  device_->dispatch().runUntilIdle();
  // Home's own viewDidAppear: offers the recommended settings, once.
  EXPECT_THAT(takeSeen(), ElementsAre("BubbleTabBarController appeared", "BaseNavigationVC appeared",
                                      "BVHomeViewController appeared", "UIAlertController appeared"));
  EXPECT_THAT(ui::renderScreen(), HasSubstr("是否想要启用推荐的拦截设置"));

  tap("退下");
  // Home stays under the alert throughout, so closing the alert brings no second appearance of
  // Home.
  EXPECT_THAT(takeSeen(), ElementsAre("UIAlertController disappeared"));
  EXPECT_THAT(ui::renderScreen(), Not(HasSubstr("是否想要启用推荐的拦截设置")));

  tap("Filter_TabBar");
  // A tab change reports the navigation controller before the screen inside it, first for the tab
  // that leaves and then for the one that comes. The tab bar controller itself stays on screen and
  // is not listed.
  EXPECT_THAT(takeSeen(), ElementsAre("BaseNavigationVC disappeared", "BVHomeViewController disappeared",
                                      "BaseNavigationVC appeared", "BVFilterViewController appeared"));

  tap("地域拦截规则");
  // A push stays inside one navigation controller, so just the two screens are reported; going
  // back gives the same pair with the roles reversed.
  EXPECT_THAT(takeSeen(), ElementsAre("BVFilterViewController disappeared", "BVLangBlockViewController appeared"));
  EXPECT_THAT(ui::renderScreen(), HasSubstr("拦截德语广告"));

  tap("backBtn");
  EXPECT_THAT(takeSeen(), ElementsAre("BVLangBlockViewController disappeared", "BVFilterViewController appeared"));

  tap("Setting_TabBar");
  EXPECT_THAT(takeSeen(), ElementsAre("BaseNavigationVC disappeared", "BVFilterViewController disappeared",
                                      "BaseNavigationVC appeared", "BVSettingViewController appeared"));
  EXPECT_THAT(ui::renderScreen(), HasSubstr("给我们好评"));
}

}  // namespace
