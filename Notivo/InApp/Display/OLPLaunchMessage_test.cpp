/*
 * Runs whole launches against a scripted service, a controllable clock and a simulated screen, and
 * checks when the window goes and what is reported. launchWith caches the pictures first, offers
 * the message and starts the launch; the tests then move time with runFor or tap a view. A shown
 * message normally leaves two reports, the display and then its counters in one. The last tests
 * damage or plant stored rows to check what the next launch or a move to the background does with
 * them.
 */
#include "Notivo/InApp/Display/OLPLaunchMessage.h"

#include <gtest/gtest.h>

#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPDownloadManager.h"
#include "Notivo/testing/InAppDisplayTest.h"
#include "OLCommon/internal/StoreDamage.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace notivo {
namespace {

using testing::message;
using testing::okReply;

// Has to match the logged format word for word: the test compares counts from before and after,
// and two counts of zero would agree as well.
constexpr const char* kStoreFailureLine = "The message store %@ could not %@: %@";

// The service, the device clock and the app window come from the base class; this part adds the
// launch itself and short ways to the screen.
class OLPLaunchMessageTest : public testing::InAppDisplayTest {
 protected:
  // The launch message `id` offered by the service, its pictures already cached, then the launch.
  void launchWith(const std::string& id, int msgType, const nlohmann::json& overrides = {}) {
    // The overrides let a test change the policy or the message content of an otherwise complete
    // message.
    nlohmann::json launch = message(id, msgType, overrides);
    std::vector<std::string> pictures = {launch["msg_info"]["image"]["imageurl"]};
    if (msgType == 1) {
      launch["msg_info"]["bottom_image"] = {{"imageurl", std::string(kPictureHost) + "/" + id + "-bottom.png"},
                                            {"action_type", "go_url"}, {"url", "https://example.com/bottom"}};
      pictures.push_back(launch["msg_info"]["bottom_image"]["imageurl"]);
    }
    // servePicture takes the path alone, so the host is cut from the front of the address.
    for (const std::string& url : pictures) servePicture(url.substr(std::string(kPictureHost).size()));
    // With the pictures cached before the launch, the display does not have to wait for them and
    // the countdown starts within launchWith. The tests' exact times rest on this.
    OLPDownloadManager::startDownloadImageWithUrlArray(pictures);
    drain();
    collector_.answerPath("/admsg/v2/launch", json(okReply("launch", launch)));
    OLPLaunchMessage::initLaunchMessage();
    drain();
  }
  internal::LaunchScreen& screen() { return OLPLaunchMessage::sharedInstance().screen(); }
  bool windowShown() { return screen().adwindow() != nullptr; }
  std::string skipTitle() { return screen().skipButton()->currentTitle(); }
};

TEST_F(OLPLaunchMessageTest, WithNothingToShowTheWindowGoesAtOnceAndTheKeyComesBack) {
  collector_.answerPath("/admsg/v2/launch", json(R"({"success":"fail","error":"no message"})"));
  OLPLaunchMessage::initLaunchMessage();
  // Checked before the drain, while the answer has not been handled yet: the window stands above
  // the status bar and shows only the placeholder image.
  ASSERT_TRUE(windowShown());
  EXPECT_EQ(screen().adwindow()->windowLevel(), ui::UIWindowLevelStatusBar + 1);
  EXPECT_EQ(ui::Application::shared().topWindow(), screen().adwindow());
  EXPECT_EQ(ui::renderScreen(), "screen OLPADViewController\n  image Launchplaceholder\n");
  drain();
  EXPECT_FALSE(windowShown());
  EXPECT_TRUE(appWindow_->isKeyWindow());
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

// None of these replies carries a success text, and "<html>" is not even JSON. Each is treated
// like a missing answer, and with no stored message to stand in the window goes.
TEST_F(OLPLaunchMessageTest, AReplyOfAnyShapeTakesTheWindowAway) {
  for (const char* reply : {R"({"errors":[]})", R"({"errors":5})", R"({"errors":null})", "[]", "<html>"}) {
    SCOPED_TRACE(reply);
    collector_.answerPath("/admsg/v2/launch", json(reply));
    OLPLaunchMessage::initLaunchMessage();
    drain();
    EXPECT_FALSE(windowShown());
  }
}

// A launch screen means a few seconds: a longer display time is cut to ten seconds, and one that
// is no number of at least a second gives the default five.
TEST_F(OLPLaunchMessageTest, TheDisplayTimeIsBoundedToTenSeconds) {
  struct Case {
    nlohmann::json displayTime;
    int seconds;
  };
  // A number in a text counts as that number, so "30" is cut to 10, and a fraction is dropped, so
  // 2.9 gives 2. The huge values check that a number beyond the integer range is cut to ten as
  // well and does not wrap round to a negative one, which would give 5.
  const std::vector<Case> cases = {
      {3, 3},
      {10, 10},
      {11, 10},
      {"30", 10},
      {std::int64_t{9'000'000'000'000'000'000}, 10},
      {std::uint64_t{18'446'744'073'709'551'615u}, 10},
      {1e300, 10},
      {2.9, 2},
      {0, 5},
      {-5, 5},
      {std::int64_t{-9'000'000'000'000'000'000}, 5},
      {"nan", 5},
      {"soon", 5},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayTime.dump());
    launchWith("time" + std::to_string(index++), 0, {{"msg_info", {{"display_button", 0}, {"display_time", c.displayTime}}}});
    ASSERT_TRUE(windowShown());
    EXPECT_EQ(skipTitle(), std::to_string(c.seconds) + "  跳过");
    // Stops half a second short and then runs the rest, which pins the end to the second: for 3
    // the window is up at 2.5 and gone at 3.
    runFor(c.seconds - 0.5);
    EXPECT_TRUE(windowShown());
    runFor(0.5);
    EXPECT_FALSE(windowShown());
    drain();
  }
}

TEST_F(OLPLaunchMessageTest, TheCountdownRunsOnTheDeviceClockAndRemovesTheWindowOnce) {
  launchWith("l1", 0, {{"msg_info", {{"display_button", 1}, {"display_time", 3}, {"display_name", "Skip"}}}});
  ASSERT_TRUE(windowShown());
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(screen().messageFrame(), (ui::Rect{0, 0, 375, 812}));
  // The button keeps 10 points to the right edge: 285 + 80 + 10 = 375.
  EXPECT_EQ(screen().skipButton()->frame(), (ui::Rect{285, 20, 80, 25}));
  EXPECT_EQ(skipTitle(), "3  Skip");
  runFor(1);
  EXPECT_EQ(skipTitle(), "2  Skip");
  // Together with the first second this makes 2.999, so the window must still be there; the last
  // thousandth completes the three seconds.
  runFor(1.999);
  EXPECT_TRUE(windowShown());
  runFor(0.001);
  EXPECT_FALSE(windowShown());
  // Runs on well past the end to show that the countdown does not fire, or report, a second time.
  runFor(10);
  std::vector<nlohmann::json> reports = reportsOf("l1");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(counted(reports[0]), "num_display=1");
  // The duration is counted in milliseconds: three seconds on screen give 3000.
  EXPECT_EQ(counted(reports[1]), "num_duration=3000");
}

TEST_F(OLPLaunchMessageTest, TheDefaultCountdownAndSkipName) {
  launchWith("l2", 0, {{"msg_info", {{"display_button", 0}}}});
  EXPECT_TRUE(screen().skipButton()->isHidden());
  EXPECT_EQ(skipTitle(), "5  跳过");
  runFor(5);
  EXPECT_FALSE(windowShown()) << "a hidden button still counts down";
}

TEST_F(OLPLaunchMessageTest, ASkipStopsTheCountdownAndReportsOnce) {
  launchWith("l3", 0, {{"msg_info", {{"display_button", 1}}}});
  runFor(2);
  // The default countdown starts at 5, so after two seconds the button reads 3.
  ui::driver::tap("3  跳过");
  // Passes the moment at which the countdown would have ended, so a timer left running would show
  // up as a third report.
  runFor(10);
  EXPECT_FALSE(windowShown());
  std::vector<nlohmann::json> reports = reportsOf("l3");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(counted(reports[1]), "num_close=1 num_duration=2000");
  EXPECT_TRUE(appWindow_->isKeyWindow());
}

TEST_F(OLPLaunchMessageTest, APictureTapFollowsItsAction) {
  struct Case {
    const char* action;
    bool removes;
    // A null counter marks the action that leaves the window up; the text of its second report is
    // not checked.
    const char* counter;
  } cases[] = {{"close", true, "num_open_full=1"}, {"go_url", true, "num_open_full=1"}, {"other", false, nullptr}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const std::string id = "tap" + std::to_string(index++);
    launchWith(id, 0, {{"msg_info", {{"image", {{"action_type", c.action}, {"url", "https://example.com/x"}}}}}});
    runFor(1);
    ui::driver::tap(std::string(kPictureHost) + "/" + id + ".png");
    // After "close" and "go_url" the window has already gone; after "other" this time lets the
    // countdown end it.
    runFor(10);
    EXPECT_FALSE(windowShown()) << "the countdown ends it in any case";
    std::vector<nlohmann::json> reports = reportsOf(id);
    ASSERT_EQ(reports.size(), 2u) << "the display, then the counters once";
    if (c.counter) {
      EXPECT_EQ(counted(reports[1]), std::string(c.counter) + " num_duration=1000");
    }
    // The index is already raised here, and the device's records pile up over the cases: none
    // after "close", one after "go_url", and still one after "other".
    EXPECT_EQ(device_->records("openURL").size(), index >= 2 ? 1u : 0u);
  }
}

TEST_F(OLPLaunchMessageTest, TwoPicturesShareTheScreen) {
  launchWith("l4", 1);
  // The two pictures fill the height between them: 687 + 125 = 812.
  EXPECT_EQ(screen().messageImgView()->frame(), (ui::Rect{0, 0, 375, 687}));
  EXPECT_EQ(screen().bottomImgView()->frame(), (ui::Rect{0, 687, 375, 125}));
  EXPECT_DOUBLE_EQ(screen().bottomImgView()->alpha(), 1);
  ui::driver::tap(std::string(kPictureHost) + "/l4-bottom.png");
  drain();
  EXPECT_FALSE(windowShown());
  EXPECT_EQ(device_->records("openURL").back().details["url"], "https://example.com/bottom");
  // No time is run between the launch and the tap, and the counters carry no duration.
  EXPECT_EQ(counted(reportsOf("l4").back()), "num_open_bottom=1");
}

// A cached launch message the display cannot decide by (no count, a state of its own, content
// longer than any message) is damage: removed with its line, and the service's offer of it is kept
// anew and shown, without a write that fails at every launch.
TEST_F(OLPLaunchMessageTest, ACachedMessageTheDisplayCannotUseGivesWayToTheServicesOffer) {
  // Each text is set into the update statement below. In the last one hex writes two digits for
  // each of 600000 zero bytes, so with its quotes the content is 1200002 characters long and still
  // valid JSON; only its length is wrong.
  const std::pair<const char*, const char*> damages[] = {
      {"a display count that is NULL", "displaytimes = NULL"},
      {"a state that is no state", "state = 'zzz'"},
      {"a state that is NULL", "state = NULL"},
      {"content longer than any message", "content = '\"' || hex(zeroblob(600000)) || '\"'"},
  };
  int index = 0;
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    const std::string id = "cached" + std::to_string(index++);
    launchWith(id, 0);
    // Ten seconds outlast the default countdown of five, so the counters are reported before the
    // row is damaged.
    runFor(10);
    ASSERT_EQ(reportsOf(id).size(), 2u) << "shown, then its counters";
    ASSERT_TRUE(OLPDBManager::shareDataBaseHandle()
                    .updateSQL(std::string("update OLPLaunchCacheTable set ") + damage + " where msg_id = ?", {id})
                    .ok());
    // Lines of the earlier cases are still in the log, so the checks compare the growth and not
    // the total.
    const std::size_t damageLines = linesOf(olcommon::internal::kDamagedRowsLine).size();
    const std::size_t storeFailures = linesOf(kStoreFailureLine).size();
    launchWith(id, 0);
    runFor(10);
    // Two reports from the first launch and two from this one; a message that was not shown again
    // would leave it at 2.
    EXPECT_EQ(reportsOf(id).size(), 4u) << "shown again";
    EXPECT_EQ(linesOf(olcommon::internal::kDamagedRowsLine).size(), damageLines + 1);
    EXPECT_EQ(linesOf(kStoreFailureLine).size(), storeFailures);
  }
}

TEST_F(OLPLaunchMessageTest, EnteringTheBackgroundDropsExpiredMessagesAndPicturesNoOneUses) {
  // Makes the instance first, since its constructor opens the store and registers for the
  // background notification.
  OLPLaunchMessage::sharedInstance();
  const std::string now = OLPADTool::getNowDateStr();
  const std::string kept = std::string(kPictureHost) + "/kept.png";
  const std::string dropped = std::string(kPictureHost) + "/dropped.png";
  for (const std::string& url : {kept, dropped}) servePicture(url.substr(std::string(kPictureHost).size()));
  OLPDownloadManager::startDownloadImageWithUrlArray({kept, dropped});
  drain();
  OLPMessageStore::insertLaunchMessage("future", now, "2099-01-01 00:00:00", -1, "{}", kept, "noexistent");
  // Expires at the very moment of the clean-up. The row stays, but its picture is not among those
  // kept, so "dropped" goes although this row still names it.
  OLPMessageStore::insertLaunchMessage("now", now, now, -1, "{}", dropped, "noexistent");
  // A card in the other table, to show that the launch display clears expired cards too.
  OLPMessageStore::insertCardMessage("past", "x", now, "2001-01-01 00:00:00", -1, "{}", dropped);

  // The clean-up has finished when this returns, so the checks follow without a drain.
  ui::Application::shared().enterBackground();
  EXPECT_NE(OLPDownloadManager::getImageByUrl(kept), nullptr);
  EXPECT_EQ(OLPDownloadManager::getImageByUrl(dropped), nullptr);
  auto& store = OLPDBManager::shareDataBaseHandle();
  EXPECT_FALSE(store.selectObjectWithTableName(kOLPLaunchCacheTable, "now").empty()) << "expiring now keeps the row";
  EXPECT_TRUE(store.selectObjectWithTableName(kOLPCardCacheTable, "past").empty());
  ui::Application::shared().enterForeground();
}

}  // namespace
}  // namespace notivo
