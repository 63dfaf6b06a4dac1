/*
 * Drives the push interface against a simulated device and checks what leaves it: system calls,
 * envelopes, alerts and log lines. Most fixture tests launch the application, feed in payloads or
 * lifecycle changes, and then drain the pending work before looking at results. The cases cover
 * registration by system version, click reports from the different entry points, and payload
 * parsing.
 */
#include "Notivo/Notivo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/testing/DelegateClasses.h"
#include "Notivo/testing/PushTest.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/UserNotifications/NotificationState.h"
#include "platform/UserNotifications/UNUserNotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

namespace notivo {
namespace {

using usernotifications::NotificationState;

std::optional<NotivoRegisterEntity> entityOf(long types, std::optional<std::set<std::string>> categories = std::nullopt) {
  NotivoRegisterEntity entity;
  entity.setTypes(types);
  entity.setCategories(std::move(categories));
  return entity;
}

TEST(NotivoOptionsTest, BadgeIsAlwaysAskedAndSoundAndAlertFollowTheirBits) {
  struct Case {
    std::optional<NotivoRegisterEntity> entity;
    unsigned options;
  };
  // Expected values are the sound and alert bits plus 1 for badge: 4 gives 4 | 1 = 5, and 8 has
  // neither bit and gives 1. No entity and types 0 both give 7.
  const std::vector<Case> cases = {{std::nullopt, 7}, {entityOf(0), 7}, {entityOf(2), 3}, {entityOf(4), 5},
                                   {entityOf(1), 1},  {entityOf(7), 7}, {entityOf(8), 1}};
  for (const Case& c : cases) {
    // Prints -1 for the case without an entity, which has no types to show.
    EXPECT_EQ(Notivo::authorizationOptions(c.entity), c.options) << (c.entity ? c.entity->types() : -1);
  }
}

class NotivoTest : public testing::PushTest {
 protected:
  void launch() {
    ui::Application::shared().launch(std::make_shared<testing::NotingDelegate>("PushOwnDelegate", notes_));
  }
  std::vector<std::string> systemCalls() const {
    std::vector<std::string> calls;
    for (const device::Record& record : device_->records()) {
      // The missing first letter lets the search match "register" in either case, and "unregister"
      // too, so an unexpected call of that kind would also show up in the list.
      if (record.kind.find("egister") != std::string::npos || record.kind == "requestAuthorization") {
        calls.push_back(record.kind + " " + record.details.dump());
      }
    }
    return calls;
  }

  testing::DelegateClasses classes_;
  const std::shared_ptr<std::vector<std::string>> notes_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(NotivoTest, RegistrationAsksAndRegistersAsTheSystemVersionWants) {
  struct Case {
    std::string version;
    std::optional<NotivoRegisterEntity> entity;
    std::vector<std::string> calls;
    std::set<std::string> categories;
  };
  // The 10.0 case with types 0 asks for all three options and sets its categories, yet never
  // registers. The 7.1 case stops right after the permission request, so its categories appear
  // nowhere. Only 9.3 records the older settings call, after the registration.
  const std::vector<Case> cases = {
      {"17.4", entityOf(7), {"requestAuthorization {\"options\":7}", "registerForRemoteNotifications {}"}, {}},
      {"10.0", entityOf(2, std::set<std::string>{"reply"}),
       {"requestAuthorization {\"options\":3}", "registerForRemoteNotifications {}"}, {"reply"}},
      {"10.0", entityOf(0, std::set<std::string>{"reply"}), {"requestAuthorization {\"options\":7}"}, {"reply"}},
      {"9.3", std::nullopt,
       {"requestAuthorization {\"options\":7}", "registerForRemoteNotifications {}",
        "registerUserNotificationSettings {\"types\":7}"},
       {}},
      {"7.1", entityOf(7, std::set<std::string>{"reply"}), {"requestAuthorization {\"options\":7}"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // systemCalls() reads all the device's records and the comparison is exact, so each case
    // counts on a fresh start with no calls left from the one before.
    relaunch();
    setSystemVersion(c.version);
    launch();
    // Starts empty, so the comparison with true also proves that the handler ran.
    std::optional<bool> granted;
    Notivo::registerForRemoteNotificationsWithLaunchOptions(
        nullptr, c.entity, [&](bool answer, std::optional<foundation::Error>) { granted = answer; });
    drain();
    EXPECT_EQ(systemCalls(), c.calls);
    EXPECT_EQ(granted, true);
    std::set<std::string> categories;
    usernotifications::UNUserNotificationCenter::currentNotificationCenter().getNotificationCategoriesWithCompletionHandler(
        [&](const std::set<std::string>& set) { categories = set; });
    drain();
    EXPECT_EQ(categories, c.categories);
  }
}

TEST_F(NotivoTest, BecomingActiveClearsTheBadgeReportsTheLaunchPayloadOnceAndHandsTheTokenOverAgain) {
  launch();
  ui::Application::shared().setApplicationIconBadgeNumber(5);
  Notivo::registerForRemoteNotificationsWithLaunchOptions(
      {{ui::UIApplicationLaunchOptionsRemoteNotificationKey, {{"d", "m1"}, {"p", 0}}}}, entityOf(7), nullptr);
  Notivo::startWithAppkey("key");
  drain();
  ASSERT_TRUE(Notivo::sharedInstance().curMessage());
  ASSERT_TRUE(Notivo::sharedInstance().tokenRegistering());

  // Resigning runs stopApp(), which drops m1 and resets the token flag. Becoming active then finds
  // no payload but still knows the token, so the flag turns true again through takeToken().
  ui::Application::shared().resignActive();
  ui::Application::shared().becomeActive();
  drain();
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
  EXPECT_FALSE(Notivo::sharedInstance().curMessage()) << "resigning forgot the payload before it was reported";
  EXPECT_TRUE(Notivo::sharedInstance().tokenRegistering()) << "the known token was handed over again";

  // m2 is set while active and lost on resigning. m3 is set while inactive, so the next activation
  // reports it; the resign after that forgets it, and the last activation has nothing to repeat.
  Notivo::setLaunchOptions({{ui::UIApplicationLaunchOptionsRemoteNotificationKey, {{"d", "m2"}, {"p", 0}}}});
  ui::Application::shared().resignActive();
  Notivo::setLaunchOptions({{ui::UIApplicationLaunchOptionsRemoteNotificationKey, {{"d", "m3"}, {"p", 0}}}});
  ui::Application::shared().becomeActive();
  ui::Application::shared().resignActive();
  ui::Application::shared().becomeActive();
  drain();
  std::vector<std::string> clicked;
  for (const nlohmann::json& envelope : pushEnvelopes()) {
    // Activations without a payload add no entry here, or the list would hold more than m3.
    if (envelope["path"] == "olpx_push_logs") clicked.push_back(envelope["push"].back()["msg_id"]);
  }
  EXPECT_THAT(clicked, ::testing::ElementsAre("m3"));
}

TEST_F(NotivoTest, AForegroundPayloadIsReportedAndShownUnlessAutoAlertIsOff) {
  launch();
  // The alert is presented by the window's root view controller, so both must be in place before
  // the payload arrives.
  auto window = std::make_shared<ui::Window>();
  window->setRootViewController(std::make_shared<ui::ViewController>());
  window->makeKeyAndVisible();
  Notivo::didReceiveRemoteNotification({{"d", "m1"}, {"aps", {{"alert", {{"body", "hi"}}}, {"badge", 3}}}});
  drain();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(window->rootViewController()->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "hi");
  ASSERT_EQ(pushEnvelopes().size(), 1u);

  // With alerts off, m2 still sends its click. The payload without an id sends nothing and logs
  // the one error, and the second m4 is held back as a repeat: 1 + 1 + 1 = 3 envelopes.
  Notivo::setAutoAlert(false);
  Notivo::didReceiveRemoteNotification({{"d", "m2"}, {"aps", {{"alert", "again"}}}});
  Notivo::didReceiveRemoteNotification({{"aps", {{"alert", "not ours"}}}});
  Notivo::sendClickReportForRemoteNotification({{"d", "m4"}});
  Notivo::sendClickReportForRemoteNotification({{"d", "m4"}});
  drain();
  EXPECT_EQ(pushEnvelopes().size(), 3u) << "m2 and one m4";
  EXPECT_EQ(logManager_.linesWithFormat("push_notivo_error1").size(), 1u);
}

TEST_F(NotivoTest, AForegroundAlertWithNoWindowToShowItOnIsLogged) {
  launch();
  // No window is created in this test, so the alert fails after the click has been handed on; the
  // warning carries the message id.
  Notivo::didReceiveRemoteNotification({{"d", "m1"}, {"aps", {{"alert", "hi"}}}});
  drain();
  const auto lines = logManager_.linesWithFormat("No window to show the alert of message %@ on.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].arguments, nlohmann::json::array({"m1"}));
  EXPECT_EQ(pushEnvelopes().size(), 1u) << "the click goes all the same";
}

TEST_F(NotivoTest, OnlyClickPolicyZeroReportsAPayloadAsOpened) {
  launch();
  struct Policy {
    nlohmann::json p;  // null: no "p"
    bool opened;
  };
  // Numbers other than 1 and 2 count as 0, as does a missing "p", so 5 and -1 are reported as
  // opened. The strings "1" and "2" work like the numbers.
  const std::vector<Policy> policies = {{0, true},  {nullptr, true}, {5, true},   {-1, true},
                                        {1, false}, {2, false},      {"1", false}, {"2", false}};
  struct Path {
    std::string name;
    std::function<void(const nlohmann::json&)> deliver;
  };
  const std::vector<Path> paths = {
      {"arrival in the foreground", [](const nlohmann::json& payload) { Notivo::didReceiveRemoteNotification(payload); }},
      {"an explicit click report",
       [](const nlohmann::json& payload) { Notivo::sendClickReportForRemoteNotification(payload); }},
      {"the launch payload on becoming active",
       [](const nlohmann::json& payload) {
         // The payload has to be set between the two changes: resigning would clear one set
         // earlier, and becoming active is what reports it.
         ui::Application::shared().resignActive();
         Notivo::setLaunchOptions({{ui::UIApplicationLaunchOptionsRemoteNotificationKey, payload}});
         ui::Application::shared().becomeActive();
       }},
  };
  std::set<std::string> expected;
  for (std::size_t path = 0; path < paths.size(); ++path) {
    for (std::size_t policy = 0; policy < policies.size(); ++policy) {
      // Path and policy together make each id unique, so takeClickMsgId() never refuses one as a
      // repeat, and a mismatch names the case that failed. Four of the eight policies open, which
      // makes 12 ids over three paths.
      const std::string msgId = paths[path].name + " p=" + policies[policy].p.dump();
      nlohmann::json payload = {{"d", msgId}, {"aps", {{"alert", "hi"}}}};
      if (!policies[policy].p.is_null()) payload["p"] = policies[policy].p;
      paths[path].deliver(payload);
      drain();
      if (policies[policy].opened) expected.insert(msgId);
    }
  }
  std::set<std::string> opened;
  for (const nlohmann::json& envelope : pushEnvelopes()) {
    if (envelope["path"] != "olpx_push_logs") continue;
    for (const nlohmann::json& record : envelope["push"]) {
      // An envelope can hold several records, so each is checked, and only those with the opened
      // action count.
      if (record["action_type"] == kClickActionOpened) opened.insert(record["msg_id"].get<std::string>());
    }
  }
  EXPECT_EQ(opened, expected);
}

TEST_F(NotivoTest, PayloadsOfAnyShapeParse) {
  const OLPushMessage m = OLPushMessage::initWithPushDictionary(
      {{"d", "m1"}, {"p", 5}, {"aps", {{"alert", {{"body", "hi"}}}, {"badge", 3}}}});
  // The description shows p as 0 although 5 was sent: the policy is normalised while parsing, not
  // when it is used.
  EXPECT_EQ(m.description(), "Message id [m1] alert [hi] badge [3] p [0]");
  // Null, an array, a string for "aps" and wrongly typed fields must all fall back to zeros
  // instead of throwing.
  for (const nlohmann::json& payload : {nlohmann::json(), nlohmann::json::array({1}), nlohmann::json{{"d", 7}, {"aps", "x"}},
                                        nlohmann::json{{"aps", {{"badge", "many"}, {"alert", 1}}}, {"p", -1}}}) {
    const OLPushMessage parsed = OLPushMessage::initWithPushDictionary(payload);
    EXPECT_EQ(parsed.clickPolicy(), 0) << payload;
    EXPECT_EQ(parsed.badge(), 0) << payload;
  }
  // A numeric id is enough for a payload to count as the service's own.
  EXPECT_TRUE(OLPushMessage::initWithPushDictionary({{"d", 7}}).isFromOstrel());
}

TEST_F(NotivoTest, StartWithNotificationsOffClearsTheTokenAndLogSwitchSilencesPush) {
  // A token is stored and permission denied before the start, because startWithAppkey() is where
  // the stored token gets cleared.
  OLPCoreData::sharedInstance().setToken(raw(32, 'a'));
  NotificationState::update(*device_, [](NotificationState& state) {
    state.authorization = usernotifications::Authorization::denied;
  });
  Notivo::startWithAppkey("key");
  drain();
  EXPECT_FALSE(OLPCoreData::sharedInstance().token());
  Notivo::setLogEnabled(false);
  EXPECT_EQ(logManager_.levels().at(olcommon::kLogComponentPush), olcommon::kLogLevelNone);
  EXPECT_EQ(logManager_.registered().at(olcommon::kLogComponentPush), "OstrelPush");
}

}  // namespace
}  // namespace notivo
