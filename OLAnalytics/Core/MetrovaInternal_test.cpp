/*
 * Drives the engine through the public Metrova calls or through raw dispatcher events, then checks
 * memory, stored rows, cached values and log lines. Because the engine works on its own queue, a
 * test drains that queue before it looks at the results. Time passes only when a test moves the
 * virtual clock, which makes window, duration and page limits exact. Most tests start a session
 * first, since without one records wait in the temporary container instead of their own.
 */
#include "OLAnalytics/Core/MetrovaInternal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/device/Device.h"
#include "platform/device/VirtualClock.h"

namespace olanalytics {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MetrovaInternalTest : public testing::AnalyticsTest {
 protected:
  // A running session, as after the core's start.
  void startSession() {
    MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
    drain();
  }
  // The payload keeps its exact type inside std::any, and the engine matches on that type:
  // std::int64_t{5000} is accepted as a duration, a plain 5000 would be ignored.
  static void send(std::any object, std::int32_t type) {
    olcommon::OLWorkDispatch::sendEvent(std::move(object), type, MetrovaInternal::sharedInstance());
  }
  // value() throws if the count could not be read, so a failed query cannot pass for an empty
  // table.
  static std::int64_t storedEvents() { return OLUaDB::sharedInstance().rowCountInTable(OLUaDB::kEventTable).value(); }
  // Each call uses up one place in the window when it is admitted; this is no mere query. The
  // local answer can be captured by reference because runInWorkQueue waits.
  static bool admitted() {
    bool answer = false;
    MetrovaInternal::runInWorkQueue([&] { answer = engine()->checkEventLimit(); });
    return answer;
  }
  // The durations of the timed events held, in arrival order.
  static std::vector<std::int32_t> heldDurations() {
    std::vector<std::int32_t> durations;
    // Reads plain events only, keyed pairs being in ekv(), and expects each held record to be an
    // OLComCountEvent.
    for (const EventRecord& record : engine()->events()) {
      durations.push_back(std::dynamic_pointer_cast<OLComCountEvent>(record)->du);
    }
    return durations;
  }
};

TEST_F(MetrovaInternalTest, FiveThousandEventsAWindowOfEightHours) {
  // These calls use up the whole window, so the next one is the first refusal and logs the single
  // line expected below, with the limit as its argument.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(admitted()) << i;
  EXPECT_FALSE(admitted());
  EXPECT_THAT(linesOf("analytics_init_warn19"), ElementsAre(nlohmann::json::array({5000})));
  // 28,800 seconds are 8 x 3,600. The window has to be older than that, so one more second opens a
  // new one.
  advance(28800);
  EXPECT_FALSE(admitted()) << "exactly eight hours is still the same window";
  advance(1);
  EXPECT_TRUE(admitted()) << "a new window";
  MetrovaInternal::runInWorkQueue([] { engine()->saveAndCleanCache(); });
  // One event was admitted since the new window opened, so the saved count is 1, not 5,001.
  EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey("olPeriodEvtCount"), nlohmann::json(1));

  MetrovaApp::sharedInstance().setScenarioType(5);
  // Starts at 1 because the window already holds one event: 9,999 more fill it to 10,000.
  for (int i = 1; i < 10000; ++i) ASSERT_TRUE(admitted()) << i;
  EXPECT_FALSE(admitted()) << "10,000 in scenario 1";
}

TEST_F(MetrovaInternalTest, EventsAreStoredTenAtATime) {
  startSession();
  // Nine events stay one short of a batch, so the store is still empty; "tap9" completes it and
  // empties the container.
  for (int i = 0; i < 9; ++i) Metrova::event("tap" + std::to_string(i), std::string("label"));
  drain();
  EXPECT_EQ(storedEvents(), 0);
  EXPECT_EQ(engine()->events().size(), 9u);
  Metrova::event("tap9");
  drain();
  EXPECT_EQ(storedEvents(), 10);
  EXPECT_THAT(engine()->events(), IsEmpty());
  const StoreRows rows = OLUaDB::sharedInstance().loadEtTable(engine()->sessionID()).value();
  ASSERT_EQ(rows.size(), 10u);
  const nlohmann::json first = nlohmann::json::parse(rows[0]["context"].get<std::string>());
  EXPECT_EQ(first["id"], "tap0");
  // The label is stored under the event's own id as its key.
  EXPECT_EQ(first["tap0"], "label");
  // Plain events carry this row type as well.
  EXPECT_EQ(rows[0]["type"], "ekv");
}

TEST_F(MetrovaInternalTest, AnEventThatCannotBeWrittenAsJSONIsDroppedWithALine) {
  startSession();
  // These two bytes are not valid UTF-8, which the JSON library refuses to write. The event still
  // counts towards the ten, so the batch is stored with the ninth good event, and only the bad
  // record is left out.
  Metrova::event("tap", std::string("\xff\xfe"));
  for (int i = 1; i < 10; ++i) Metrova::event("tap" + std::to_string(i));
  drain();
  EXPECT_EQ(storedEvents(), 9);
  const auto lines = logManager_.linesWithFormat("The event %@ is not stored: it cannot be written as JSON.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].arguments, nlohmann::json::array({"tap"}));
}

TEST_F(MetrovaInternalTest, TimedEventsPairNewestFirstAndLastUnderTwoHours) {
  startSession();
  // The begins are at 0 s and 1 s and both ends at 3 s. The first end takes the newest begin, 3 -
  // 1 = 2,000 ms, and the second the older one, 3 - 0 = 3,000 ms.
  Metrova::beginEvent("load", std::string("a"));
  advance(1);
  Metrova::beginEvent("load", std::string("a"));
  advance(2);
  Metrova::endEvent("load", std::string("a"));
  Metrova::endEvent("load", std::string("a"));
  Metrova::endEvent("load", std::string("a"));  // no begin left: nothing
  drain();
  EXPECT_THAT(heldDurations(), ElementsAre(2000, 3000));

  Metrova::beginEvent("sync", "file", nlohmann::json{{"size", 3}});
  Metrova::beginEvent("long");
  // 7,199.999 seconds are 7,199,999 ms, the longest duration kept. With these two pairs memory
  // holds four events, still below a batch, so they can be read there.
  advance(7199.999);
  Metrova::endEvent("sync", PrimaryKey{"file"});
  Metrova::endEvent("long");
  drain();
  Metrova::beginEvent("longer");
  advance(7200);
  Metrova::endEvent("longer");
  drain();
  ASSERT_EQ(engine()->ekv().size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<OLComCountEvent>(engine()->ekv()[0])->du, 7199999);
  EXPECT_THAT(heldDurations(), ElementsAre(2000, 3000, 7199999)) << "7,200,000 ms is dropped";
  // The pair that was too long has left the list of begins too, although it produced no event.
  EXPECT_TRUE(engine()->timedEvents().eventBeginTimes().empty());
}

TEST_F(MetrovaInternalTest, ClosedPagesJoinTheSessionFiveAtATime) {
  startSession();
  Metrova::beginLogPageView("首页");
  Metrova::endLogPageView("首页");  // no time passed: no entry, but the page is closed
  drain();
  EXPECT_THAT(engine()->pages().pageItems(), IsEmpty());
  EXPECT_THAT(engine()->pages().pageItemsHash(), IsEmpty());
  // Four pages of one second each stay in memory, one short of the five that are handed over.
  for (int i = 0; i < 4; ++i) {
    Metrova::beginLogPageView("设置页");
    advance(1);
    Metrova::endLogPageView("设置页");
  }
  drain();
  EXPECT_EQ(engine()->pages().pageItems().size(), 4u);
  Metrova::beginLogPageView("其他");
  send(std::string("auto"), kTypeAutoPageBegin);
  advance(2);
  Metrova::endLogPageView("其他");
  drain();
  EXPECT_THAT(engine()->pages().pageItems(), IsEmpty()) << "the fifth hands the list over";
  const StoreRow row = OLUaDB::sharedInstance().loadPageTable(engine()->sessionID()).value().at(0);
  const nlohmann::json pages = nlohmann::json::parse(row["page"].get<std::string>());
  ASSERT_EQ(pages.size(), 5u);
  // The entry's own ts is put into the expected value, so this compares the name, the type and the
  // 2 seconds as 2,000 ms, and rules out further keys.
  EXPECT_EQ(pages[4], (nlohmann::json{{"page_name", "其他"}, {"duration", 2000}, {"type", 1}, {"ts", pages[4]["ts"]}}));
  // The automatic page was opened while the other page was shown and is still open, so it becomes
  // the current page.
  EXPECT_EQ(Metrova::getPageView(), std::optional<std::string>("auto"));

  // No time passes for these four, yet each one counts: with "auto" they make five. A page logged
  // by hand for no time, as at the start of this test, adds no entry.
  for (int i = 0; i < 4; ++i) {
    send(std::string("auto" + std::to_string(i)), kTypeAutoPageBegin);
    send(std::string("auto" + std::to_string(i)), kTypeAutoPageEnd);
  }
  send(std::string("auto"), kTypeAutoPageEnd);
  drain();
  EXPECT_THAT(engine()->pages().vcDic(), IsEmpty());
  EXPECT_EQ(nlohmann::json::parse(OLUaDB::sharedInstance().loadPageTable(engine()->sessionID()).value().at(0)["autopage"]
                                      .get<std::string>())
                .size(),
            5u);
  EXPECT_EQ(Metrova::getPageView(), std::nullopt);
}

// The device's clock was set back while the page was shown: its end comes before its start.
TEST_F(MetrovaInternalTest, APageEndWhoseStartLiesInTheFutureAddsNoEntryButClosesThePage) {
  startSession();
  Metrova::beginLogPageView("设置页");
  drain();
  auto& clock = dynamic_cast<device::VirtualClock&>(device_->clock());
  // The end now lies five seconds before the start, which would give a negative duration.
  clock.set(clock.now() - std::chrono::seconds(5));
  Metrova::endLogPageView("设置页");
  drain();
  EXPECT_THAT(engine()->pages().pageItems(), IsEmpty());
  EXPECT_THAT(engine()->pages().pageItemsHash(), IsEmpty()) << "the page is forgotten";
  EXPECT_EQ(Metrova::getPageView(), std::nullopt);
  // The clock now stands five seconds after the original start, so a page still open would yield
  // an entry here; the empty list shows that the first end really closed it.
  advance(10);
  Metrova::endLogPageView("设置页");
  drain();
  EXPECT_THAT(engine()->pages().pageItems(), IsEmpty()) << "a second end finds no open page";
}

TEST_F(MetrovaInternalTest, ASessionEndWritesItsEndPagesAndEvents) {
  startSession();
  const std::string sid = engine()->sessionID();
  Metrova::event("tap");
  Metrova::beginLogPageView("首页");
  advance(5);
  Metrova::endLogPageView("首页");
  // One event and one page are below their batch sizes, so only the session end can have written
  // them.
  send(std::int64_t{5000}, kTypeTerminate);
  drain();
  const StoreRows sessions = OLUaDB::sharedInstance().loadSdTable(sid).value();
  ASSERT_EQ(sessions.size(), 1u);
  // Both columns hold milliseconds as text, and their difference is the duration sent, not a time
  // measured by the clock.
  EXPECT_EQ(std::stoll(sessions[0]["end_time"].get<std::string>()) - std::stoll(sessions[0]["start_time"].get<std::string>()),
            5000);
  EXPECT_EQ(nlohmann::json::parse(sessions[0]["page"].get<std::string>()).size(), 1u);
  EXPECT_EQ(storedEvents(), 1);
  EXPECT_EQ(olcommon::OLConfigureCache::textWithKey("OLAppVersion"), std::optional<std::string>("3.2.0"));
  EXPECT_THAT(engine()->terminates(), IsEmpty()) << "memory emptied after the flush";
}

TEST_F(MetrovaInternalTest, UnknownTypesAreRefusedWithALine) {
  // An empty payload is enough, because these numbers have no case and the type alone is logged.
  for (std::int32_t type : {261, 262, 273, 277}) send({}, type);
  send({}, kTypeProfileSignIn);  // handled elsewhere: no line here
  drain();
  EXPECT_THAT(linesOf("analytics_init_warn22"), ElementsAre(nlohmann::json::array({261}), nlohmann::json::array({262}),
                                                            nlohmann::json::array({273}), nlohmann::json::array({277})));
}

TEST_F(MetrovaInternalTest, AFirstLaunchEventIsMarkedOnce) {
  // A 0 stands for an event not yet marked. The first "tap" gets the mark and its entry turns to 1
  // in the cache; "other" never occurs and keeps 0.
  olcommon::OLConfigureCache::setObject(nlohmann::json{{"tap", 0}, {"other", 0}}, "pellorFirstEvent");
  startSession();
  Metrova::event("tap");
  Metrova::event("tap");
  drain();
  ASSERT_EQ(engine()->events().size(), 2u);
  EXPECT_EQ(engine()->events()[0]->values, (nlohmann::json{{"$st_fl", 1}}));
  EXPECT_EQ(engine()->events()[1]->values, nlohmann::json::object());
  EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey("pellorFirstEvent"), (nlohmann::json{{"tap", 1}, {"other", 0}}));
}

TEST_F(MetrovaInternalTest, TheCommitConditionNeedsALiveSessionAndSomethingWaiting) {
  const auto condition = [](std::int32_t policy, const nlohmann::json& context) {
    bool answer = false;
    MetrovaInternal::runInWorkQueue([&] {
      answer = engine()->additionalConditionFromDelegateWithReportPolicyType(policy, context);
    });
    return answer;
  };
  // The null value does not matter: under policy 10 this context is accepted once a session runs,
  // even with nothing waiting.
  const nlohmann::json defconContext = {{"OLComSBDefconLastPost", nullptr}};
  EXPECT_FALSE(condition(10, defconContext)) << "no session yet";
  startSession();
  EXPECT_FALSE(engine()->hasJob());
  EXPECT_TRUE(condition(10, defconContext));
  // Policy 1 with context 0 needs something to report: refused here, it is accepted below after
  // one event, while context 1 is still refused.
  EXPECT_FALSE(condition(1, 0));
  Metrova::event("tap");
  drain();
  EXPECT_TRUE(engine()->hasJob());
  EXPECT_TRUE(condition(1, 0));
  EXPECT_FALSE(condition(1, 1));
  EXPECT_TRUE(condition(1, {{"olIdleFrom", "olAppActivate"}}));
  EXPECT_FALSE(condition(1, {{"olIdleFrom", "olNetwork"}})) << "no closed session stored";
  EXPECT_TRUE(condition(7, nullptr));
  library_->configureCache().setAppkey(std::string());
  EXPECT_FALSE(engine()->hasJob());
}

}  // namespace
}  // namespace olanalytics
