/*
 * Drives handleRemoteNotification on a simulated device and checks the alert on the root
 * controller and the URL requests the device recorded. Each case shows the root screen, sends
 * payloads, then runs time forward past the alert delay before looking. The fixture's helpers read
 * the presented alert afresh on every call, so they follow it as it appears and goes. A second
 * fixture repeats the link case on an older system.
 */
#include "Brenvik/RemoteNotificationAlert.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/testing/InstalledAppTest.h"
#include "platform/ui/AlertController.h"

namespace brenvik {
namespace {

using nlohmann::json;

class RemoteNotificationAlertTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override { showRootScreen(); }

  // Null when nothing is presented or when the presented controller is no alert. The helpers below
  // dereference the result, so tests assert that it is there first.
  std::shared_ptr<ui::AlertController> alert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(root_->presentedViewController());
  }
  std::vector<std::string> actionTitles() const {
    std::vector<std::string> titles;
    for (const auto& action : alert()->actions()) titles.push_back(action->title());
    return titles;
  }
  // The last action is the confirming one, whether or not a cancel button precedes it. Running
  // until idle lets the dismissal and the action's work finish.
  void chooseLast() {
    alert()->choose(*alert()->actions().back());
    runUntilIdle();
  }
  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    for (const device::Record& record : device_->records("openURL")) urls.push_back(record.details["url"]);
    return urls;
  }
};

TEST_F(RemoteNotificationAlertTest, ShowsThePayloadAfterOneSecond) {
  handleRemoteNotification({{"content", "x"}, {"ok", "OK"}});
  // Checks both sides of the delay: nothing at 0.999 s, the alert once the further 0.001 s makes
  // 1.0 s.
  runFor(0.999);
  EXPECT_EQ(alert(), nullptr);
  runFor(0.001);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "");
  EXPECT_EQ(alert()->message(), "x");
  EXPECT_EQ(actionTitles(), std::vector<std::string>{"OK"});
  EXPECT_EQ(alert()->actions().front()->style(), ui::AlertActionStyle::defaultStyle);
  chooseLast();
  EXPECT_EQ(root_->presentedViewController(), nullptr);
  // Without a link the handler returns before asking the device anything.
  EXPECT_TRUE(device_->records("canOpenURL").empty());
  EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RemoteNotificationAlertTest, FullPayloadOpensItsLinkOnConfirmation) {
  handleRemoteNotification({{"content", "新版本"},
                            {"ok", "去看看"},
                            {"title", "通知"},
                            {"cancel", "算了"},
                            {"link", "https://example.com/news?id=1"}});
  runFor(1.0);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "通知");
  // Cancel comes first although the payload names it after the confirming text: the order is that
  // of the addAction calls.
  EXPECT_EQ(actionTitles(), (std::vector<std::string>{"算了", "去看看"}));
  EXPECT_EQ(alert()->actions().front()->style(), ui::AlertActionStyle::cancel);
  chooseLast();
  EXPECT_EQ(openedURLs(), std::vector<std::string>{"https://example.com/news?id=1"});
}

TEST_F(RemoteNotificationAlertTest, ValuesOfOtherKindsCountAsAbsent) {
  // A number, a boolean and an array: each would be visible as a title, a second button or an
  // opened link if it were not treated as absent.
  handleRemoteNotification({{"content", "x"}, {"ok", "OK"}, {"title", 7}, {"cancel", false}, {"link", json::array()}});
  runFor(1.0);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "");
  EXPECT_EQ(actionTitles(), std::vector<std::string>{"OK"});
  chooseLast();
  EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RemoteNotificationAlertTest, LinksThatAreNoURLOpenNothing) {
  // Among these, "%zz" is a malformed percent escape and the last link has a host outside ASCII.
  for (const char* link : {"not a url", "", "https://example.com/%zz", "https://例子.com"}) {
    SCOPED_TRACE(link);
    handleRemoteNotification({{"content", "x"}, {"ok", "OK"}, {"link", link}});
    runFor(1.0);
    ASSERT_NE(alert(), nullptr);
    chooseLast();
    // The alert has to be gone before the next round, or alert() could return the previous one.
    EXPECT_EQ(root_->presentedViewController(), nullptr);
  }
  // The records cover all the rounds together. No canOpenURL entry shows that the text check
  // itself rejected the links.
  EXPECT_TRUE(device_->records("canOpenURL").empty());
  EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RemoteNotificationAlertTest, IncompletePayloadsShowNothing) {
  const std::vector<json> payloads = {
      {{"content", 5}, {"ok", "OK"}},
      {{"content", "x"}},
      {{"ok", "OK"}},
      {{"content", "x"}, {"ok", nullptr}},
      json::object(),
      json::array({"content", "ok"}),
      "content",
      nullptr,
  };
  for (const json& payload : payloads) handleRemoteNotification(payload);
  // Twice the alert delay, so an alert scheduled by one of the payloads would have appeared.
  runFor(2.0);
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

class RemoteNotificationAlertOnIOS9Test : public testing::InstalledAppTest {
 protected:
  RemoteNotificationAlertOnIOS9Test() : InstalledAppTest(oldSystem()) {}
  // Static because it is called to make the base class's argument, before the fixture itself is
  // constructed.
  static device::Description oldSystem() {
    device::Description description;
    description.osVersion = "9.3";
    return description;
  }
};

TEST_F(RemoteNotificationAlertOnIOS9Test, LinkIsNotOpened) {
  showRootScreen();
  handleRemoteNotification({{"content", "x"}, {"ok", "OK"}, {"link", "https://example.com"}});
  runFor(1.0);
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(root_->presentedViewController());
  ASSERT_NE(alert, nullptr);
  alert->choose(*alert->actions().back());
  runUntilIdle();
  // The alert still appears on 9.3; only opening the link depends on the version.
  EXPECT_TRUE(device_->records("openURL").empty());
}

}  // namespace
}  // namespace brenvik
