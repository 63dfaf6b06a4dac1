/*
 * Drives the notification centre and ui::Application together on a test device and compares their
 * answers with the stored state. Answers come through queues, so a test asks, calls runUntilIdle
 * and only then looks at what the handlers or the delegate noted. Changes from outside the app,
 * such as a new answer in the settings or a held registration error, are made directly with
 * NotificationState::update.
 */
#include "platform/UserNotifications/UNUserNotificationCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/UserNotifications/NotificationState.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/ScreenTest.h"

namespace usernotifications {
namespace {

using ::testing::ElementsAre;

// Writes each registration outcome into a list owned by the test, in the order of arrival. It
// holds only a reference, so the list must outlive the calls.
class TokenNotingDelegate : public ui::ApplicationDelegate {
 public:
  explicit TokenNotingDelegate(std::vector<std::string>& notes) : notes_(notes) {}
  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::vector<uint8_t>& token) override {
    notes_.push_back("token " + std::string(token.begin(), token.end()));
  }
  void didFailToRegisterForRemoteNotificationsWithError(ui::Application&, const std::string& error) override {
    notes_.push_back("error " + error);
  }

 private:
  std::vector<std::string>& notes_;
};

class UserNotificationCenterTest : public ui::testing::ScreenTest {
 protected:
  // Members are constructed before this body runs, so notes_ is ready when the delegate takes its
  // reference.
  UserNotificationCenterTest() { ui::Application::shared().launch(std::make_shared<TokenNotingDelegate>(notes_)); }
  UNNotificationSettings settings() {
    UNNotificationSettings answer;
    UNUserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler(
        [&](const UNNotificationSettings& s) { answer = s; });
    // The handler writes to a local variable, so the queue has to be drained before this method
    // returns.
    runUntilIdle();
    return answer;
  }
  // The order is status, alert, badge, sound, which is not the order of the kind bits.
  static std::vector<int> kinds(const UNNotificationSettings& s) {
    return {static_cast<int>(s.authorizationStatus), static_cast<int>(s.alertSetting), static_cast<int>(s.badgeSetting),
            static_cast<int>(s.soundSetting)};
  }

  std::vector<std::string> notes_;
};

TEST_F(UserNotificationCenterTest, TheStoredAnswerDecidesTheSettings) {
  EXPECT_THAT(kinds(settings()), ElementsAre(0, 0, 0, 0)) << "nothing asked yet";
  // Optional, so that a handler that was never called differs from one that was told false.
  std::optional<bool> granted;
  UNUserNotificationCenter::currentNotificationCenter().requestAuthorizationWithOptions(
      kKindBadge | kKindAlert, [&](bool answer, std::optional<foundation::Error>) { granted = answer; });
  runUntilIdle();
  EXPECT_EQ(granted, true);
  // Badge and alert make 5: the status is authorised (2), alert and badge are enabled (2), and
  // sound, not asked for, is disabled (1).
  EXPECT_THAT(kinds(settings()), ElementsAre(2, 2, 2, 1));

  // Denying clears the allowed kinds but leaves the requested 5, which is why allowing again
  // brings back alert and badge without sound.
  NotificationState::update(*device_, [](NotificationState& state) { setAnswer(state, false); });
  EXPECT_THAT(kinds(settings()), ElementsAre(1, 1, 1, 1));
  NotificationState::update(*device_, [](NotificationState& state) { setAnswer(state, true); });
  EXPECT_THAT(kinds(settings()), ElementsAre(2, 2, 2, 1)) << "the kinds asked for last";
}

TEST_F(UserNotificationCenterTest, RegistrationIsAnsweredWithOneTokenOrTheHeldError) {
  ui::Application& application = ui::Application::shared();
  // Two registrations in a row must give two answers with the same token, since it is made once
  // and then kept.
  application.registerForRemoteNotifications();
  application.registerForRemoteNotifications();
  EXPECT_TRUE(notes_.empty()) << "answered later, after the centre's queue";
  runUntilIdle();
  const std::string token = NotificationState::read(*device_).deviceToken;
  ASSERT_EQ(token.size(), 32u);
  EXPECT_THAT(notes_, ElementsAre("token " + token, "token " + token));
  EXPECT_TRUE(application.isRegisteredForRemoteNotifications());

  // With an error held in the state, the next registration must report it in place of the token.
  NotificationState::update(*device_, [](NotificationState& state) { state.registrationError = "no service"; });
  application.registerForRemoteNotifications();
  // Unregistering comes before the queued answer has run; the failure must still reach the
  // delegate, and the app must end up unregistered.
  application.unregisterForRemoteNotifications();
  runUntilIdle();
  EXPECT_EQ(notes_.back(), "error no service");
  EXPECT_FALSE(application.isRegisteredForRemoteNotifications());
}

TEST_F(UserNotificationCenterTest, DeliveredNotificationsAreListedAndRemovedByIdentifier) {
  NotificationState::update(*device_, [](NotificationState& state) {
    state.delivered = {{"a", "one", {}}, {"b", "two", {}}, {"c", "three", {}}};
  });
  UNUserNotificationCenter& center = UNUserNotificationCenter::currentNotificationCenter();
  // There is no wait between the removal and the listing: the serial queue alone ensures that the
  // listing sees the removal done. "missing" matches nothing and must not disturb the rest.
  center.removeDeliveredNotificationsWithIdentifiers({"b", "missing"});
  std::vector<std::string> left;
  center.getDeliveredNotificationsWithCompletionHandler([&](const std::vector<UNNotification>& delivered) {
    for (const UNNotification& n : delivered) left.push_back(n.requestIdentifier + " " + n.body);
  });
  runUntilIdle();
  EXPECT_THAT(left, ElementsAre("a one", "c three"));
}

TEST_F(UserNotificationCenterTest, APayloadsCompletionIsRecordedOnceAndTheBadgeIsKept) {
  // Breaks the rule of one completion on purpose, with different results, so that the checks can
  // tell which call counted.
  class TwiceCompleting : public ui::ApplicationDelegate {
    void didReceiveRemoteNotification(ui::Application&, const nlohmann::json&,
                                      const std::function<void(ui::BackgroundFetchResult)>& completion) override {
      completion(ui::BackgroundFetchResult::newData);
      completion(ui::BackgroundFetchResult::noData);
    }
  };
  // Launching again puts this delegate in the place of the one from the fixture.
  ui::Application::shared().launch(std::make_shared<TwiceCompleting>());
  std::vector<ui::BackgroundFetchResult> passed;
  ::testing::internal::CaptureStderr();
  ui::Application::shared().deliverRemoteNotification({{"k", 1}}, [&](ui::BackgroundFetchResult r) { passed.push_back(r); });
  // Checked without running the queues, so the delivery, both completions and the warning must
  // happen within the call.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("called again"));
  EXPECT_THAT(passed, ElementsAre(ui::BackgroundFetchResult::newData));
  const std::vector<device::Record> records = device_->records("fetch-completion");
  ASSERT_EQ(records.size(), 1u);
  // The record must carry the first result, by name; the later noData must leave no trace in it.
  EXPECT_EQ(records[0].details, (nlohmann::json{{"result", "newData"}}));

  ui::Application::shared().setApplicationIconBadgeNumber(4);
  // Read back straight away, so the badge must be in the stored state when the setter returns.
  EXPECT_EQ(NotificationState::read(*device_).badge, 4);
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 4);
}

}  // namespace
}  // namespace usernotifications
