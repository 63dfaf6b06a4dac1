// A method exchange on "UIViewController", made with the object runtime's calls as analytics makes
// it, is seen by every screen: the replacement runs first, then the screen's own callback, once
// each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/objc/BoundObject.h"
#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewControllerClass.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using testing::RecordingController;

// The screen's title, or its runtime class name when it has none.
std::string screenName(objc::Object& self) {
  ViewController* controller = objc::boundObject<ViewController>(self);
  if (controller && !controller->title().empty()) return controller->title();
  return objc::NSStringFromClass(objc::object_getClass(self));
}

class ViewControllerExchangeTest : public testing::ScreenTest {
 protected:
  ViewControllerExchangeTest() {
    log_ = std::make_shared<std::vector<std::string>>();
    auto probe = [log = log_](const char* event, const char* original) {
      return [log, event, original](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
        log->push_back("probe " + screenName(self) + " " + event);
        return self.perform(original, arguments);
      };
    };
    tools_ = std::make_unique<objc::ClassRegistrar>(
        objc::Class("ProbeTools")
            .instanceMethod("probe_viewDidAppear:", "v@:B", probe("didAppear", "probe_viewDidAppear:"))
            .instanceMethod("probe_viewDidDisappear:", "v@:B", probe("didDisappear", "probe_viewDidDisappear:")));
  }

  // As analytics installs its hooks: add the replacement to "UIViewController", and only when
  // that worked exchange it with the original. Whether both adds worked.
  bool installProbes() {
    bool added = true;
    for (const auto& [original, replacement] : kPairs) {
      const objc::Method probe = objc::class_getInstanceMethod(objc::lookUpClass("ProbeTools"), replacement);
      if (objc::class_addMethod(viewController(), replacement, objc::method_getImplementation(probe),
                                objc::method_getTypeEncoding(probe))) {
        exchange(original, replacement);
      } else {
        added = false;
      }
    }
    return added;
  }

  std::shared_ptr<RecordingController> make(const std::string& name) {
    auto controller = std::make_shared<RecordingController>(name, log_);
    controller->setTitle(name);
    return controller;
  }
  // The log's did-events and probes, emptied.
  std::vector<std::string> takeDidEvents() {
    std::vector<std::string> events;
    for (const std::string& line : *log_) {
      if (line.find(" did") != std::string::npos) events.push_back(line);
    }
    log_->clear();
    return events;
  }

  std::shared_ptr<std::vector<std::string>> log_;

 private:
  static constexpr std::pair<const char*, const char*> kPairs[] = {
      {"viewDidAppear:", "probe_viewDidAppear:"}, {"viewDidDisappear:", "probe_viewDidDisappear:"}};

  static std::shared_ptr<const objc::Class> viewController() { return objc::lookUpClass("UIViewController"); }
  static void exchange(const char* original, const char* replacement) {
    objc::method_exchangeImplementations(objc::class_getInstanceMethod(viewController(), original),
                                         objc::class_getInstanceMethod(viewController(), replacement));
  }

  std::unique_ptr<objc::ClassRegistrar> tools_;
};

TEST_F(ViewControllerExchangeTest, APushATabSwitchAndAModalCardRunTheReplacementThenTheOriginalOnceEach) {
  auto home = make("home");
  auto settings = make("settings");
  auto navigation = std::make_shared<NavigationController>(home);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({navigation, settings});
  show(tabs);
  log_->clear();
  ASSERT_TRUE(installProbes());

  navigation->pushViewController(make("detail"), false);
  EXPECT_THAT(takeDidEvents(), ElementsAre("probe home didDisappear", "home didDisappear", "probe detail didAppear",
                                           "detail didAppear"));

  tabs->setSelectedIndex(1);
  EXPECT_THAT(takeDidEvents(),
              ElementsAre("probe UINavigationController didDisappear", "probe detail didDisappear",
                          "detail didDisappear", "probe settings didAppear", "settings didAppear"));

  settings->present(make("card"), true);
  EXPECT_THAT(takeDidEvents(), ElementsAre("probe card didAppear", "card didAppear"));
  settings->dismiss(true);
  EXPECT_THAT(takeDidEvents(), ElementsAre("probe card didDisappear", "card didDisappear"));

  // A second installation adds nothing and so exchanges nothing: each callback still runs once.
  EXPECT_FALSE(installProbes());
  tabs->setSelectedIndex(0);
  EXPECT_THAT(takeDidEvents(), ElementsAre("probe settings didDisappear", "settings didDisappear",
                                           "probe UINavigationController didAppear", "probe detail didAppear",
                                           "detail didAppear"));
}

// Each controller's runtime class is its type's name under the platform class it derives from; the
// platform's own controllers are the platform classes.
TEST_F(ViewControllerExchangeTest, ControllersAreInstancesOfTheirOwnClassUnderThePlatformClass) {
  class ExchangeProbeNavigation : public NavigationController {};
  struct Case {
    std::shared_ptr<ViewController> controller;
    const char* className;
    const char* superclassName;
  };
  const Case cases[] = {
      {make("a"), "RecordingController", "UIViewController"},
      {std::make_shared<ViewController>(), "UIViewController", "UIResponder"},
      {std::make_shared<NavigationController>(), "UINavigationController", "UIViewController"},
      {std::make_shared<ExchangeProbeNavigation>(), "ExchangeProbeNavigation", "UINavigationController"},
      {std::make_shared<TabBarController>(), "UITabBarController", "UIViewController"},
      {std::make_shared<AlertController>("t", "m", AlertControllerStyle::alert), "UIAlertController",
       "UIViewController"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    const std::shared_ptr<const objc::Class> objcClass = objc::object_getClass(*c.controller->runtimeObject());
    EXPECT_EQ(objc::NSStringFromClass(objcClass), c.className);
    EXPECT_EQ(objc::NSStringFromClass(objc::class_getSuperclass(objcClass)), c.superclassName);
    EXPECT_TRUE(c.controller->runtimeObject()->respondsToSelector(kViewDidAppearSelector));
  }
  EXPECT_EQ(make("b")->typeName(), "RecordingController");

  // A class that took the name and is no controller is passed over for the platform class.
  class ExchangeProbeTaken : public ViewController {};
  objc::ClassRegistrar taken(objc::Class("ExchangeProbeTaken"));
  auto screen = std::make_shared<ExchangeProbeTaken>();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(objc::NSStringFromClass(objc::object_getClass(*screen->runtimeObject())), "UIViewController");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("ExchangeProbeTaken is not a"));
}

}  // namespace
}  // namespace ui
