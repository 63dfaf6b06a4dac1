/*
 * Drives the shared application through launch, background, termination, remote notifications,
 * URLs and the status bar, and checks what it tells others and records. The delegate and the
 * notification observers write to one log, so a single list shows the order between a delegate
 * call and its notification. Application::shared() is one object for all tests, so a test that
 * needs a delegate launches the application with its own. A launch itself adds lines, so tests
 * interested only in later events clear the log after it.
 */
#include "platform/ui/Application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;

// Writes one line per call to a log it does not own, so the log must outlive the last call. For a
// token it logs only the number of bytes.
class LoggingDelegate : public ApplicationDelegate {
 public:
  explicit LoggingDelegate(std::vector<std::string>& log) : log_(log) {}
  bool didFinishLaunchingWithOptions(Application&, const LaunchOptions& options) override {
    log_.push_back("delegate finish " + options.dump());
    return true;
  }
  void applicationDidBecomeActive(Application&) override { log_.push_back("delegate active"); }
  void applicationWillResignActive(Application&) override { log_.push_back("delegate resign"); }
  void applicationDidEnterBackground(Application&) override { log_.push_back("delegate background"); }
  void applicationWillEnterForeground(Application&) override { log_.push_back("delegate foreground"); }
  void applicationWillTerminate(Application&) override { log_.push_back("delegate terminate"); }
  void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::vector<uint8_t>& token) override {
    log_.push_back("delegate token " + std::to_string(token.size()));
  }
  // This form takes no completion handler, so the noData expected in
  // RemoteNotificationsReachTheDelegate is answered outside this class.
  void didReceiveRemoteNotification(Application&, const nlohmann::json& userInfo) override {
    log_.push_back("delegate payload " + userInfo.dump());
  }

 private:
  std::vector<std::string>& log_;
};

class ApplicationTest : public testing::ScreenTest {
 protected:
  ApplicationTest() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const char* name :
         {UIApplicationDidFinishLaunchingNotification, UIApplicationDidBecomeActiveNotification,
          UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
          UIApplicationWillEnterForegroundNotification, UIApplicationWillTerminateNotification}) {
      // The observer is limited to the shared application's object, so a notification of the same
      // name posted for another object stays out of the log.
      center.addObserver(
          name, [this](const foundation::Notification& n) { log.push_back(n.name); },
          Application::shared().object());
    }
  }
  std::vector<std::string> log;
};

TEST_F(ApplicationTest, LifecycleCallsTheDelegateThenPostsTheNotification) {
  auto& app = Application::shared();
  app.launch(std::make_shared<LoggingDelegate>(log), {{"k", 1}});
  EXPECT_EQ(app.applicationState(), ApplicationState::active);
  app.enterBackground();
  // The second call must add nothing: the list below has a single pair of background lines.
  app.enterBackground();  // already there
  app.enterForeground();
  // Six changes give twelve lines, each delegate line directly before its notification. Going to
  // the background from active resigns first, and coming back passes through foreground before
  // active.
  EXPECT_THAT(log, ElementsAre("delegate finish {\"k\":1}", "UIApplicationDidFinishLaunchingNotification",
                               "delegate active", "UIApplicationDidBecomeActiveNotification", "delegate resign",
                               "UIApplicationWillResignActiveNotification", "delegate background",
                               "UIApplicationDidEnterBackgroundNotification", "delegate foreground",
                               "UIApplicationWillEnterForegroundNotification", "delegate active",
                               "UIApplicationDidBecomeActiveNotification"));
}

// The application as before its first launch, for the next test of the process: the delegate and
// what the launch left are gone, and no one was told.
TEST_F(ApplicationTest, AResetForgetsTheLaunchTellingNoOne) {
  auto& app = Application::shared();
  auto delegate = std::make_shared<LoggingDelegate>(log);
  // The weak pointer watches the delegate without keeping it alive. As the launch below takes the
  // test's only strong reference, its expiry after the reset shows that the application let go of
  // it.
  const std::weak_ptr<ApplicationDelegate> launched = delegate;
  app.launch(std::move(delegate));
  // This and the next three steps change the windows, orientation, background tasks and status
  // bar, so that the checks after the reset cannot pass on values that were never touched.
  show(std::make_shared<ViewController>());
  app.setStatusBarOrientation(InterfaceOrientation::landscapeLeft);
  app.beginBackgroundTask(nullptr);
  app.setStatusBarHidden(true);
  // Drops the lines of the launch, so that anything in the log afterwards comes from the reset.
  log.clear();

  app.reset();
  EXPECT_THAT(log, ElementsAre());
  EXPECT_TRUE(launched.expired());
  EXPECT_EQ(app.applicationState(), ApplicationState::inactive);
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(app.keyWindow(), nullptr);
  EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::portrait);
  EXPECT_EQ(app.backgroundTaskCount(), 0u);
  EXPECT_FALSE(app.isStatusBarHidden());
}

TEST_F(ApplicationTest, TerminatingResignsFirstOnlyWhileActive) {
  auto& app = Application::shared();
  app.launch(std::make_shared<LoggingDelegate>(log));
  log.clear();
  app.terminate();
  // From active, termination takes two steps and gives four lines.
  EXPECT_THAT(log, ElementsAre("delegate resign", "UIApplicationWillResignActiveNotification", "delegate terminate",
                               "UIApplicationWillTerminateNotification"));
  // The same application can be launched again after it was terminated.
  app.launch(std::make_shared<LoggingDelegate>(log));
  app.enterBackground();
  log.clear();
  app.terminate();
  // Going to the background has already resigned, so no second resign is sent, and the state stays
  // background rather than moving to inactive.
  EXPECT_THAT(log, ElementsAre("delegate terminate", "UIApplicationWillTerminateNotification"));
  EXPECT_EQ(app.applicationState(), ApplicationState::background);
}

TEST_F(ApplicationTest, RemoteNotificationsReachTheDelegate) {
  auto& app = Application::shared();
  app.launch(std::make_shared<LoggingDelegate>(log));
  log.clear();
  app.registerForRemoteNotifications();
  // Delivered by hand. The answer to the registration above comes through the queues and is not in
  // the log yet, so the only token line is for these three bytes.
  app.deliverDeviceToken({1, 2, 3});
  // Starts at a value other than the expected one, so noData shows that the handler really ran.
  BackgroundFetchResult result = BackgroundFetchResult::failed;
  app.deliverRemoteNotification({{"content", "x"}, {"ok", "OK"}}, [&](BackgroundFetchResult r) { result = r; });
  EXPECT_THAT(log, ElementsAre("delegate token 3", "delegate payload {\"content\":\"x\",\"ok\":\"OK\"}"));
  EXPECT_EQ(result, BackgroundFetchResult::noData);
  EXPECT_EQ(device_->records("registerForRemoteNotifications").size(), 1u);
}

TEST_F(ApplicationTest, APayloadNestedTooDeepIsRefusedWithALogLineBeforeAnyCopy) {
  // Parsed without recursion and never copied here: a copy recurses once per level.
  auto deep = [] {
    // The array is 100,000 levels deep inside an object that is otherwise ordinary, so depth alone
    // is the ground for refusal.
    return nlohmann::json::parse(R"({"d":"m1","x":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
  };
  // The limit is read from the constant, so changing it does not break this test.
  const std::string refused = "remote notification refused: JSON nesting deeper than " +
                              std::to_string(foundation::JSONSerialization::kMaxJSONDepth) + " levels\n";
  auto& app = Application::shared();
  ::testing::internal::CaptureStderr();
  LaunchOptions options = {{"k", 1}};
  // deep() returns a temporary, so the value is moved into the options and not copied.
  options[UIApplicationLaunchOptionsRemoteNotificationKey] = deep();
  app.launch(std::make_shared<LoggingDelegate>(log), options);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused);
  // The launch goes on with the remaining options: only the payload's key is missing from what the
  // delegate gets.
  EXPECT_EQ(log.at(0), "delegate finish {\"k\":1}") << "launched without the payload";

  log.clear();
  bool completed = false;
  ::testing::internal::CaptureStderr();
  app.deliverRemoteNotification(deep(), [&](BackgroundFetchResult) { completed = true; });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused);
  EXPECT_TRUE(log.empty()) << "the delegate never sees it";
  // A refused payload ends without a result: the completion handler is not called, not even with
  // failed.
  EXPECT_FALSE(completed);
}

TEST_F(ApplicationTest, OpeningUrlsIsRecordedWithTheAnswer) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.com/Quellary/PrivacyPolicy.html", true},
      {"HTTP://example.com", true},
      {"app-settings:", false},  // a scheme alone opens nothing
      {"app-settings:root", true},
      {"mailto:help@example.com", true},
      {"ftp://example.com", false},
      {"no scheme", false},
      {"", false},
  };
  auto& app = Application::shared();
  for (const Case& c : cases) {
    EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;
    bool completed = false;
    // completed takes the answer itself, so it must agree with what canOpenURL said for the same
    // string.
    app.open(c.url, nlohmann::json::object(), [&](bool opened) { completed = opened; });
    EXPECT_EQ(completed, c.opens) << c.url;
  }
  auto opened = device_->records("openURL");
  // An attempt is recorded whether or not it opened, so all eight cases count. The assertion stops
  // the test before opened[0] is read from an empty list.
  ASSERT_EQ(opened.size(), std::size(cases));
  EXPECT_EQ(opened[0].details["url"], cases[0].url);
  EXPECT_EQ(opened[0].details["opened"], true);
  // One record per case also shows that open() does not add a canOpenURL record of its own.
  EXPECT_EQ(device_->records("canOpenURL").size(), std::size(cases));
}

// Both answers differ from what the navigation controller gives while its bar shows, or the test
// below could not tell which of the two was asked.
class LightScreen : public ViewController {
 public:
  StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::lightContent; }
  bool prefersStatusBarHidden() const override { return true; }
};

TEST_F(ApplicationTest, StatusBarFollowsTheScreenOnTop) {
  auto nav = std::make_shared<NavigationController>(std::make_shared<LightScreen>());
  show(nav);
  // While the navigation bar shows, the navigation controller decides.
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::defaultStyle);
  // With the bar hidden the question passes to the controller on top, so the light style and the
  // hidden status bar now come from LightScreen.
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::lightContent);
  EXPECT_TRUE(Application::shared().isStatusBarHidden());
}

}  // namespace
}  // namespace ui
