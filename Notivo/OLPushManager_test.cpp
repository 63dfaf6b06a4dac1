/*
 * Drives the callback exchange from launch to report: the fixture launches the application with a
 * delegate of a chosen runtime class, registers for push, and the tests then send a token, a
 * failure or a payload. What the app's own methods saw is read from notes_, what the library
 * reported from the envelopes, and what changed in the classes through the object runtime's
 * lookups. The launch has to come before the registration, because the exchange takes the class of
 * the current delegate.
 */
#include "Notivo/OLPushManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Notivo/Notivo.h"
#include "Notivo/OLPCoreData.h"
#include "Notivo/testing/DelegateClasses.h"
#include "Notivo/testing/PushTest.h"
#include "platform/UserNotifications/NotificationState.h"
#include "platform/objc/Runtime.h"

namespace notivo {
namespace {

using ::testing::ElementsAre;
using usernotifications::NotificationState;

class PushExchangeTest : public testing::PushTest {
 protected:
  // Launches with a delegate of that runtime class and registers for push, which exchanges.
  void launchAndRegister(const std::string& delegateClass) {
    ui::Application::shared().launch(std::make_shared<testing::NotingDelegate>(delegateClass, notes_));
    NotivoRegisterEntity entity;
    entity.setTypes(7);
    Notivo::registerForRemoteNotificationsWithLaunchOptions(nullptr, entity, nullptr);
    drain();
  }
  // The action types of the click records sent so far, with their message ids.
  std::vector<std::string> clicks() const {
    // Each matching envelope gives one entry, taken from the last record in its push list, such as
    // "m1 0" for message m1 and action 0 (received).
    std::vector<std::string> sent;
    for (const nlohmann::json& envelope : pushEnvelopes()) {
      if (envelope["path"] != "olpx_push_logs") continue;
      const nlohmann::json last = envelope["push"].back();
      sent.push_back(last["msg_id"].get<std::string>() + " " + last["action_type"].dump());
    }
    return sent;
  }
  std::vector<std::string> deliver(const nlohmann::json& payload) {
    // Gets one entry for each completion call, so a handler completed twice would show as two. The
    // handler shares ownership of the vector, so it can still write to it after this call has
    // returned.
    auto results = std::make_shared<std::vector<std::string>>();
    ui::Application::shared().deliverRemoteNotification(payload, [results](ui::BackgroundFetchResult result) {
      results->push_back(result == ui::BackgroundFetchResult::newData ? "newData" : "noData");
    });
    drain();
    return *results;
  }

  testing::DelegateClasses classes_;
  // The delegate is handed this same vector, so tests clear it in place between deliveries.
  const std::shared_ptr<std::vector<std::string>> notes_ = std::make_shared<std::vector<std::string>>();
};

// The push work must be the same for the four delegate classes, while the app's notes and
// completions differ: a class without callbacks ends in "empty", which writes no note and
// completes nothing.
TEST_F(PushExchangeTest, EachCallbackDoesThePushWorkOnceThenTheAppsOwnOrNothing) {
  struct Case {
    std::string delegateClass;
    std::vector<std::string> appNotes;
    std::size_t completions;  // the app's own completes; "empty" does not
  };
  const std::vector<Case> cases = {
      {"PushOwnDelegate", {"app token 32", "app failure boom", "app payload"}, 1},
      {"PushInheritingDelegate", {"app token 32", "app failure boom", "app payload"}, 1},
      {"PushBareDelegate", {}, 0},
      {"PushRootDelegate", {}, 0},  // the walk ends below the root, which stays as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delegateClass);
    relaunch();
    useBuilder();
    olcommon::OLConfigureCache::sharedInstance().setENetStatus(1);
    olcommon::OLConfigureCache::removeObjectForKey("kNotivoUserDefaultKeyForDeviceToken");
    notes_->clear();
    // Taken before the launch, so that the check below counts just the report this registration
    // causes.
    const std::size_t envelopesBefore = pushEnvelopes().size();
    launchAndRegister(c.delegateClass);

    const std::string token = NotificationState::read(*device_).deviceToken;
    EXPECT_EQ(OLPCoreData::sharedInstance().token(), token) << "the exchanged method registered the token";
    EXPECT_EQ(pushEnvelopes().size(), envelopesBefore + 1) << "one register report";
    ui::Application::shared().failToRegisterForRemoteNotifications("boom");
    // The "d" makes this a message of the push service, so didReceive() reports "m1 0" whether or
    // not the app has a payload method.
    const std::vector<std::string> completions = deliver({{"d", "m1"}, {"aps", {{"alert", "hi"}}}});
    EXPECT_EQ(*notes_, c.appNotes);
    EXPECT_EQ(completions.size(), c.completions);
    EXPECT_THAT(clicks(), ::testing::Contains("m1 0"));

    const std::shared_ptr<const objc::Class> cls = objc::lookUpClass(c.delegateClass);
    EXPECT_TRUE(objc::class_getInstanceMethod(cls, "ol_application:didFailToRegisterForRemoteNotificationsWithError:"));
  }
  // A callback added to the root would be answered by every class that derives from it, so the
  // root must still have none after the four walks.
  for (std::string_view callback : testing::DelegateClasses::callbacks()) {
    EXPECT_FALSE(objc::class_getInstanceMethod(objc::lookUpClass("NSObject"), callback)) << callback;
  }
  // One failure was sent in each of the four cases, so a replacement that logged twice for a
  // failure would push the count above 4.
  EXPECT_EQ(logManager_.linesWithFormat("push_notivo_error4").size(), 4u);
}

TEST_F(PushExchangeTest, AnInheritedMethodIsExchangedOnItsOwnClass) {
  launchAndRegister("PushInheritingDelegate");
  const auto sub = objc::lookUpClass("PushInheritingDelegate");
  const auto base = objc::lookUpClass("PushBaseDelegate");
  const std::string original(ui::kDidRegisterForRemoteNotificationsSelector);
  // The subclass only inherited the callback, so the walk added the replacement to it and went on.
  // The base got the same replacement and keeps its former method under the "ol_" selector.
  EXPECT_EQ(objc::method_getImplementation(objc::class_getInstanceMethod(sub, original)),
            objc::method_getImplementation(objc::class_getInstanceMethod(objc::lookUpClass("OLPushManager"), "ol_" + original)));
  EXPECT_EQ(objc::class_getInstanceMethod(base, "ol_" + original).name(), "ol_" + original);

  // A second exchange in the process leaves the class as it is.
  OLPushManager().swizzle();
  notes_->clear();
  // Had the second swizzle() exchanged again, the saved method would now be the replacement
  // itself, and this token would not reach the app's own method.
  ui::Application::shared().deliverDeviceToken(std::vector<uint8_t>(32, 7));
  drain();
  EXPECT_THAT(*notes_, ElementsAre("app token 32"));
}

TEST_F(PushExchangeTest, ARecallWithdrawsWhatItNamesAndCompletesOnce) {
  launchAndRegister("PushOwnDelegate");
  // The two cases below share this state: recalling n1 leaves n2, and recalling n9 finds nothing
  // and leaves n2 again.
  NotificationState::update(*device_, [](NotificationState& state) {
    state.delivered = {{"n1", "one", {}}, {"n2", "two", {}}};
  });
  struct Case {
    std::string target;
    std::string click;
    std::vector<std::string> left;
  };
  for (const Case& c : std::vector<Case>{{"n1", "n1 4", {"n2"}}, {"n9", "n9 5", {"n2"}}}) {
    SCOPED_TRACE(c.target);
    notes_->clear();
    // There is no "d" here, so no receipt is reported and the last click is the recall's own.
    const std::vector<std::string> completions = deliver({{"aps", {{"recall", c.target}}}});
    EXPECT_THAT(completions, ElementsAre("newData")) << "the app's own completion is ignored";
    EXPECT_THAT(*notes_, ElementsAre("app payload"));
    EXPECT_EQ(clicks().back(), c.click);
    std::vector<std::string> left;
    for (const auto& entry : NotificationState::read(*device_).delivered) left.push_back(entry.identifier);
    EXPECT_EQ(left, c.left);
  }
  // Two deliveries give two records, although each was completed twice, by the recall and by the
  // app's method.
  EXPECT_EQ(device_->records("fetch-completion").size(), 2u);
}

// swizzle() logs and returns before it looks up a class, so the token goes straight to the
// delegate's method and a single log line is expected.
TEST_F(PushExchangeTest, ADelegateWithoutARuntimeClassIsLoggedAndLeftAlone) {
  launchAndRegister("");
  EXPECT_EQ(
      logManager_.linesWithFormat("The application delegate has no runtime class: its push callbacks are not exchanged.").size(),
      1u);
  EXPECT_THAT(*notes_, ElementsAre("app token 32")) << "the app's own method still runs";
}

// 9.3 counts as version 9: swizzle() exchanges the token and failure callbacks but not the payload
// one, and the registration takes the iOS 8 branch, which also registers the notification
// settings.
TEST_F(PushExchangeTest, OnIOS9ThePayloadCallbackIsNotExchanged) {
  setSystemVersion("9.3");
  launchAndRegister("PushOwnDelegate");
  const auto cls = objc::lookUpClass("PushOwnDelegate");
  EXPECT_FALSE(objc::class_getInstanceMethod(cls, "ol_application:didReceiveRemoteNotification:fetchCompletionHandler:"));
  EXPECT_TRUE(objc::class_getInstanceMethod(cls, "ol_application:didRegisterForRemoteNotificationsWithDeviceToken:"));
  EXPECT_EQ(device_->records("registerUserNotificationSettings").size(), 1u);
}

}  // namespace
}  // namespace notivo
