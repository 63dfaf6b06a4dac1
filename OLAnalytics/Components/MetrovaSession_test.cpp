/*
 * Drives the session through a simulated application and checks what reaches the store and the
 * log. The fixture launches the app with a delegate that starts analytics, so each test begins
 * inside a running session. The usual round is to move the clock, change the application's state,
 * drain the queues and compare the rows of a session id. Tests about order hold the work queue
 * instead, so that ends, starts and events pile up behind it.
 */
#include "OLAnalytics/Components/MetrovaSession.h"

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/objc/Registry.h"
#include "platform/ui/Application.h"

namespace olanalytics {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

// An app that starts analytics while it finishes launching, as the core's start does.
class AnalyticsAppDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(ui::Application&, const ui::LaunchOptions&) override {
    MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
    // Meets the once flag and starts nothing; the first test relies on this when it expects a
    // single start line.
    MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
    return true;
  }
};

class MetrovaSessionTest : public testing::AnalyticsTest {
 protected:
  MetrovaSessionTest() {
    // Launching also makes the app active, so after the drain one session is open and one new
    // launch has been logged.
    app_.launch(std::make_shared<AnalyticsAppDelegate>());
    drain();
  }
  ~MetrovaSessionTest() override { app_.launch(nullptr); }

  // "start-end" of each closed row of the session.
  static std::vector<std::string> rowsOf(const std::string& sid) {
    std::vector<std::string> times;
    const StoreRows rows = OLUaDB::sharedInstance().loadSdTable(sid).value();
    for (const StoreRow& row : rows) {
      times.push_back(row["start_time"].get<std::string>() + "-" + row["end_time"].get<std::string>());
    }
    return times;
  }
  static std::int64_t openRows(const std::string& sid) {
    // The count covers open and closed rows alike, the loaded rows just the closed ones: 1 in the
    // table and 0 loaded means 1 open.
    return OLUaDB::sharedInstance().rowSdCountInTable(OLUaDB::kSessionTable, sid).value() -
           static_cast<std::int64_t>(rowsOf(sid).size());
  }
  static std::int64_t now() { return static_cast<std::int64_t>(olcommon::OLUtils::UTCIntervalMS()); }

  // Holds the work queue until released, so that what is sent meanwhile waits behind it.
  class QueueHold {
   public:
    QueueHold() {
      // The block keeps its own share of the future, so it can go on waiting whatever happens to
      // the hold object.
      olcommon::OLWorkDispatch::getWorkQueue()->async([released = released_.get_future().share()] { released.wait(); });
    }
    // A test that leaves early on a failed assertion still frees the queue.
    ~QueueHold() { release(); }
    void release() {
      // A promise may be set once and a second set_value throws, so the flag lets a release by
      // hand and the destructor's follow each other.
      if (!done_.exchange(true)) released_.set_value();
    }

   private:
    std::promise<void> released_;
    std::atomic<bool> done_ = false;
  };

  ui::Application& app_ = ui::Application::shared();
};

TEST_F(MetrovaSessionTest, EachBecomeActiveAfterAResignStartsANewSession) {
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  EXPECT_TRUE(session.observerRegistered());
  const std::string first = engine()->sessionID();
  EXPECT_THAT(linesOf("analytics_init_info3"), ElementsAre(nlohmann::json::array({first}))) << "one start for two calls";
  EXPECT_THAT(linesOf("analytics_init_warn6"), SizeIs(1)) << "becoming active inside the session is a new launch";
  EXPECT_EQ(session.sessionStatus(), MetrovaSession::kRunning);
  EXPECT_EQ(openRows(first), 1);

  // The clock has not moved since the launch, so this equals the session's start; after 30 s the
  // row must end at start + 30000.
  const std::int64_t start = now();
  advance(30);
  int crashReports = 0;
  // Registered before the resign, because the session looks the class up at that moment.
  objc::ClassRegistrar crashModule(objc::Class("Crashorn").classMethod("sendAllReports", [&](const objc::Arguments&) {
    ++crashReports;
    return objc::Value();
  }));
  app_.enterBackground();
  drain();
  EXPECT_EQ(crashReports, 1) << "a resign hands the crash module its reports";
  EXPECT_EQ(session.sessionStatus(), MetrovaSession::kPaused);
  EXPECT_TRUE(session.appInBackGround());
  EXPECT_THAT(rowsOf(first), ElementsAre(std::to_string(start) + "-" + std::to_string(start + 30000)));
  EXPECT_THAT(linesOf("analytics_init_info4"), ElementsAre(nlohmann::json::array({first})));

  advance(1);
  app_.enterForeground();
  drain();
  const std::string second = engine()->sessionID();
  EXPECT_NE(second, first);
  EXPECT_EQ(openRows(second), 1);
  EXPECT_FALSE(session.appInBackGround());
  EXPECT_THAT(linesOf("analytics_init_info3"), SizeIs(2));
}

TEST_F(MetrovaSessionTest, AResignAndABecomeActiveInOneBreathEndTheOldSessionUnderItsOwnId) {
  const std::string first = engine()->sessionID();
  advance(10);
  // With the queue held, the end of the first session and the handover of the second id wait in
  // that order. An id changed at once would put the end under the wrong session.
  QueueHold hold;
  app_.enterBackground();
  app_.enterForeground();  // the old session's end still waits on the queue
  hold.release();
  drain();
  const std::string second = engine()->sessionID();
  ASSERT_NE(second, first);
  EXPECT_THAT(rowsOf(first), SizeIs(1)) << "closed";
  EXPECT_EQ(openRows(first), 0);
  EXPECT_EQ(openRows(second), 1) << "one row for the new session";
  EXPECT_THAT(rowsOf(second), SizeIs(0));
}

TEST_F(MetrovaSessionTest, ATerminateAfterAResignKeepsTheSessionsEnd) {
  const std::string sid = engine()->sessionID();
  const std::int64_t start = now();
  advance(10);
  app_.enterBackground();
  drain();
  advance(600);  // time in the background is not use
  // The session is already paused, so this call's length of 610 s is dropped and the end stored by
  // the resign, at 10 s, stays.
  app_.terminate();
  EXPECT_TRUE(MetrovaSession::sharedInstance().appBeKilling());
  drain();
  EXPECT_THAT(rowsOf(sid), ElementsAre(std::to_string(start) + "-" + std::to_string(start + 10000)));
}

TEST_F(MetrovaSessionTest, AStopAtOnceRunsAfterTheWorkQueuedBeforeIt) {
  // A launch whose first observer of the terminate lets the held queue go; the session's own
  // observer comes after it.
  relaunch();
  // Declared ahead of the observer that refers to it and left empty, since a held queue would
  // block the drain after the launch.
  std::optional<QueueHold> hold;
  foundation::NotificationCenter::defaultCenter().addObserver(
      ui::UIApplicationWillTerminateNotification, [&](const foundation::Notification&) { hold->release(); });
  app_.launch(std::make_shared<AnalyticsAppDelegate>());
  drain();
  const std::string sid = engine()->sessionID();
  advance(10);
  // From here the queue stands still until the terminate's first observer releases it. Without
  // that release the stop, which waits its turn behind the held block, could not finish.
  hold.emplace();
  for (int i = 0; i < 3; ++i) Metrova::event("tap" + std::to_string(i));
  app_.terminate();  // resigns first, then stops at once: nothing is drained here
  // All three events were queued before the stop, so they must be stored by the time terminate
  // returns.
  EXPECT_EQ(OLUaDB::sharedInstance().rowCountInTable(OLUaDB::kEventTable).value(), 3);
  EXPECT_THAT(rowsOf(sid), SizeIs(1));

  relaunch();
  app_.launch(std::make_shared<AnalyticsAppDelegate>());
  drain();
  const std::string crashed = engine()->sessionID();
  advance(5);
  // The table still holds the three events from before the relaunch, so this one makes 3 + 1 = 4.
  Metrova::event("late");
  MetrovaSession& session = MetrovaSession::sharedInstance();
  session.setAppCrashed(true);
  // Without a notification the terminating flag stays false, so it is the crash flag that chooses
  // the stop at once; the session is running, so its row is closed as well.
  session.appInactivate(nullptr);  // a crash ends a running session at once
  EXPECT_THAT(rowsOf(crashed), SizeIs(1));
  EXPECT_EQ(OLUaDB::sharedInstance().rowCountInTable(OLUaDB::kEventTable).value(), 4);
}

TEST_F(MetrovaSessionTest, ProfileIdsAndProvidersAreCountedInCharacters) {
  // It takes four bytes in UTF-8. With 62 letters a count of bytes would give 66 and refuse the
  // id, while 62 + 2 = 64 units just fit and 63 + 2 = 65 do not.
  const std::string emoji = "😀";  // two UTF-16 units
  struct Case {
    std::string puid;
    std::string provider;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {std::string(64, 'u'), std::string(32, 'p'), nullptr},
      {std::string(65, 'u'), "p", "analytics_init_error3"},
      {std::string(62, 'u') + emoji, "p", nullptr},
      {std::string(63, 'u') + emoji, "p", "analytics_init_error3"},
      {"u", std::string(33, 'p'), "analytics_init_error4"},
      {" ", "p", "analytics_init_error2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.puid + " " + c.provider);
    // Marks where this case's lines begin, so refusals from earlier cases are not counted again.
    const std::size_t before = logManager_.lines().size();
    MetrovaSession::signInPUID(c.puid, c.provider);
    const auto lines = logManager_.lines();
    std::vector<std::string> refusals;
    for (std::size_t i = before; i < lines.size(); ++i) refusals.push_back(lines[i].format);
    // Refusals are logged during the call itself, so they can be compared without a drain.
    EXPECT_EQ(refusals, c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
  }
  // Accepted sign-ins are still queued and run here, while the fixture is alive.
  drain();
}

}  // namespace
}  // namespace olanalytics
