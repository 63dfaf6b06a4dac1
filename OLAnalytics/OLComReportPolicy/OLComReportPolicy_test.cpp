/*
 * Checks how imprint texts and a cached experiment number become a policy type and send intervals,
 * and when the interval, defcon and real-time policies let a commit through. Tests set the imprint
 * with serve and write the experiment and the last post into OLConfigureCache. The two table tests
 * build a fresh manager for each row and never register it. The others use sharedInstance, which
 * reads the imprint while it is being made, so the values it should start from are served before
 * the first call.
 */
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"

#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLTimerManager.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/package/OLImprintObserverManager.h"

namespace olanalytics {
namespace {

using olcommon::OLConfigureCache;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A delegate that lets every commit through and keeps the changes it is told of.
class RecordingDelegate final : public OLComReportPolicyDelegate {
 public:
  std::vector<std::int32_t> changes;
  void reportPolicyDidChange(std::int32_t type) override { changes.push_back(type); }
};

// One call of a commit handler: its decision and the policy type that gave it.
struct Answered {
  bool commit;
  std::int32_t type;
};

class OLComReportPolicyTest : public testing::AnalyticsTest {
 protected:
  OLComReportPolicyTest() { useBuilder(); }

  void serve(std::map<std::string, std::string> imprint) { builder_->imprint = std::move(imprint); }
  static std::any job(int number) { return nlohmann::json(number); }
  // Starts a commit question from the test's thread; the answers it got so far.
  std::shared_ptr<std::vector<Answered>> ask(OLComReportPolicyManager& manager, const std::any& context) {
    // Shared between the handler and the caller, because the real-time policy can answer long
    // after this function has returned.
    auto answers = std::make_shared<std::vector<Answered>>();
    manager.startCommitJobWithHandler([answers](bool commit, std::int32_t type, const std::any&) {
      answers->push_back({commit, type});
    }, context);
    return answers;
  }
  static void postedSecondsAgo(double seconds) {
    // The clock is in milliseconds and the cached time in seconds, hence the division before the
    // subtraction.
    OLConfigureCache::setObject(static_cast<double>(olcommon::OLUtils::UTCIntervalMS()) / 1000 - seconds, "lastPostInterval");
  }
};

// Covers the order of the sources (defcon, integration test, experiment, report policy) and the
// fall to batch for numbers that name no policy.
TEST_F(OLComReportPolicyTest, TheTypeComesFromTheImprintOrTheExperiment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> imprint;
    std::optional<nlohmann::json> experiment;
    std::int32_t expected;
  };
  // Each row gives the imprint, the cached experiment ({} for none) and the expected type. In the
  // "huge" row both texts stop at the largest 64-bit number, which is neither a defcon level nor a
  // policy, so batch results. In the integration test row the experiment and the report policy
  // both say 6, and both lose.
  const std::vector<Case> cases = {
      {"defcon 2 wins over the report policy", {{"defcon", "2"}, {"report_policy", "6"}}, {}, 10},
      {"defcon 4 is no level", {{"defcon", "4"}, {"report_policy", "6"}}, {}, 6},
      {"defcon 0 is no level", {{"defcon", "0"}, {"report_policy", "8"}}, {}, 8},
      {"interval", {{"report_policy", "6"}}, {}, 6},
      {"real time", {{"report_policy", "11"}}, {}, 11},
      {"3 is no policy", {{"report_policy", "3"}}, {}, 1},
      {"7 is no policy", {{"report_policy", "7"}}, {}, 1},
      {"12 is beyond the types", {{"report_policy", "12"}}, {}, 1},
      {"no report policy", {}, {}, 1},
      {"0 without the integration test", {{"report_policy", "0"}}, {}, 1},
      {"the integration test", {{"report_policy", "6"}, {"integrated_test", "1"}}, 6, 0},
      {"the experiment wins over the report policy", {{"report_policy", "6"}}, 8, 8},
      {"an experiment that is no number is ignored", {{"report_policy", "6"}}, "8", 6},
      {"not a number", {{"report_policy", "six"}, {"defcon", "high"}}, {}, 1},
      {"negative", {{"report_policy", "-1"}, {"defcon", "-2"}}, {}, 1},
      {"huge", {{"report_policy", "99999999999999999999"}, {"defcon", "99999999999999999999"}}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.imprint);
    if (c.experiment) {
      OLConfigureCache::setObject(*c.experiment, "olExperimentRPT");
    } else {
      // The cache outlives a row, so an earlier row's experiment has to be removed or it would
      // decide this one too.
      OLConfigureCache::removeObjectForKey("olExperimentRPT");
    }
    // Held by a shared_ptr so that the interval and real-time policies can be given a weak pointer
    // to it.
    auto manager = std::make_shared<OLComReportPolicyManager>();
    EXPECT_EQ(manager->curReportPolicyType(), c.expected);
    // A fresh manager has no policy yet, so this call has to build one, which checks makePolicy as
    // well as the number.
    manager->changeCurReportPolicy(manager->curReportPolicyType());
    EXPECT_EQ(manager->curReportPolicy()->reportPolicyType(), c.expected);
  }
}

// Both intervals come from the same served text but keep different ranges, so one value can suit
// one and fall back in the other.
TEST_F(OLComReportPolicyTest, SendIntervalsComeFromTheImprintWithinTheirBounds) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> imprint;
    bool experimentSix;
    double log, realTime;
  };
  // The last two columns are the log and real-time intervals. 120 is kept for the log and is too
  // long for real time, which falls back to 15. "1e400" overflows to infinity, is read as 0 and
  // fails both ranges. Under the integration test the test interval is passed over, so 30 is used:
  // too short for the log, kept for real time.
  const std::vector<Case> cases = {
      {"30 s", {{"report_interval", "30"}}, false, 90, 30},
      {"100,000 s", {{"report_interval", "100000"}}, false, 90, 15},
      {"3,600 s", {{"report_interval", "3600"}}, false, 3600, 15},
      {"empty", {{"report_interval", ""}}, false, 90, 15},
      {"none", {}, false, 90, 15},
      {"not a number", {{"report_interval", "soon"}}, false, 90, 15},
      {"negative", {{"report_interval", "-30"}}, false, 90, 15},
      {"beyond a double", {{"report_interval", "1e400"}}, false, 90, 15},
      {"the experiment's test interval", {{"report_interval", "30"}, {"test_report_interval", "120"}}, true, 120, 15},
      {"the test interval under the integration test",
       {{"report_interval", "30"}, {"test_report_interval", "120"}, {"integrated_test", "1"}}, true, 90, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.imprint);
    if (c.experimentSix) {
      OLConfigureCache::setObject(6, "olExperimentRPT");
    } else {
      OLConfigureCache::removeObjectForKey("olExperimentRPT");
    }
    // No shared_ptr is needed here, as the calculations neither register nor build a policy.
    OLComReportPolicyManager manager;
    EXPECT_EQ(manager.calculateLogSendInterval(), c.log);
    EXPECT_EQ(manager.calculateRealTimeSendInterval(), c.realTime);
  }
}

TEST_F(OLComReportPolicyTest, TheIntervalPolicyWaitsItsIntervalAndTakesAChangedOne) {
  serve({{"report_policy", "6"}, {"report_interval", "120"}});
  std::shared_ptr<OLComReportPolicyManager> manager = OLComReportPolicyManager::sharedInstance();
  ASSERT_EQ(manager->logSendInterval(), 120);
  EXPECT_TRUE(manager->shoudleSetupReportDataWithContext(job(1))) << "nothing was posted yet";
  postedSecondsAgo(100);
  EXPECT_FALSE(manager->shoudleSetupReportDataWithContext(job(1)));
  // 100 s plus 21 s makes 121 s since the last post, just past the 120 s interval.
  advance(21);
  EXPECT_TRUE(manager->shoudleSetupReportDataWithContext(job(1)));

  serve({{"report_policy", "6"}, {"report_interval", "600"}});
  // Serving a new imprint does not by itself notify the manager; this flag makes the policy take
  // up the new interval at its next question. The 300 s since the post exceed the old 120 and fall
  // short of the new 600, so a refusal shows that 600 is in force.
  OLConfigureCache::setObject(true, "report_interval_change");
  postedSecondsAgo(300);
  EXPECT_FALSE(manager->shoudleSetupReportDataWithContext(job(1)));
  EXPECT_EQ(manager->logSendInterval(), 600);
  EXPECT_EQ(OLConfigureCache::objectWithKey("report_interval_change"), false);
}

TEST_F(OLComReportPolicyTest, TheDefconPolicyCommitsEightHoursAfterTheLastPostAtLevelTwo) {
  serve({{"defcon", "2"}});
  // The policy type comes from the imprint's text alone; the builder's level is a separate value,
  // set here to match it.
  builder_->defconLevel = 2;
  std::shared_ptr<OLComReportPolicyManager> manager = OLComReportPolicyManager::sharedInstance();
  ASSERT_EQ(manager->curReportPolicy()->reportPolicyType(), kReportPolicyDefcon);
  EXPECT_TRUE(manager->shoudleSetupReportDataWithContext(job(0))) << "no post recorded";
  postedSecondsAgo(0);
  // Eight hours are 28,800 s, so this stops one second short and the next step lands exactly on
  // the limit.
  advance(28799);
  EXPECT_FALSE(manager->shoudleSetupReportDataWithContext(job(0)));
  advance(1);
  EXPECT_TRUE(manager->shoudleSetupReportDataWithContext(job(0)));

  // The cached post is now eight hours old and would allow a commit, so the refusal below can only
  // come from this time, 60 s ago, in the context.
  const double sessionStartPost = static_cast<double>(olcommon::OLUtils::UTCIntervalMS()) / 1000 - 60;
  EXPECT_FALSE(manager->shoudleSetupReportDataWithContext(nlohmann::json{{kDefconLastPostKey, sessionStartPost}}))
      << "a session start counts from its own last post";
  // A null time means no session-start post was made, so nothing holds the commit back.
  EXPECT_TRUE(manager->shoudleSetupReportDataWithContext(nlohmann::json{{kDefconLastPostKey, nullptr}}));
}

TEST_F(OLComReportPolicyTest, TheRealTimePolicyAnswersWhenItsTimerFires) {
  serve({{"report_policy", "11"}, {"report_interval", "30"}});
  std::shared_ptr<OLComReportPolicyManager> manager = OLComReportPolicyManager::sharedInstance();
  manager->startCommitJobWithHandler(nullptr, job(1));
  EXPECT_FALSE(library_->timerManager().existTimer(OLComReportPolicyForRealTime::kTimerName)) << "no handler, no timer";

  auto first = ask(*manager, job(1));
  drain();
  EXPECT_THAT(*first, IsEmpty());
  EXPECT_TRUE(library_->timerManager().existTimer(OLComReportPolicyForRealTime::kTimerName));
  // The first question's timer is still running, so this one is refused at once and starts no wait
  // of its own.
  auto second = ask(*manager, job(1));
  ASSERT_EQ(second->size(), 1u);
  EXPECT_FALSE(second->front().commit) << "answered at once while the timer runs";
  // One millisecond short of the served 30 s, which lies within the real-time range and is kept.
  advance(29.999);
  EXPECT_THAT(*first, IsEmpty());
  advance(0.001);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_TRUE(first->front().commit);
  EXPECT_EQ(first->front().type, kReportPolicyRealTime);
  EXPECT_FALSE(library_->timerManager().existTimer(OLComReportPolicyForRealTime::kTimerName));

  auto third = ask(*manager, job(1));
  serve({{"report_policy", "1"}});
  // The manager ignores these values and reads the served imprint again, so the serve call above
  // is what selects batch.
  manager->imprintObserveValueForImprintKey("report_policy", "1", "11");
  drain();
  EXPECT_FALSE(library_->timerManager().existTimer(OLComReportPolicyForRealTime::kTimerName))
      << "the policy that went took its timer with it";
  // Twice the 30 s interval: a timer that had survived the change would have fired by now.
  advance(60);
  EXPECT_THAT(*third, IsEmpty());
}

TEST_F(OLComReportPolicyTest, AnImprintChangeChoosesAgainOnTheWorkQueueAndTellsTheDelegate) {
  // Made before anything is served, so it starts with the batch policy.
  std::shared_ptr<OLComReportPolicyManager> manager = OLComReportPolicyManager::sharedInstance();
  auto delegate = std::make_shared<RecordingDelegate>();
  manager->setDelegate(delegate);
  ASSERT_EQ(manager->curReportPolicy()->reportPolicyType(), kReportPolicyBatch);
  serve({{"report_policy", "8"}});
  // The work queue is held until the change has been asked for, so that it cannot run the choice first.
  std::promise<void> release;
  // share() gives a copyable future, so the lambda that holds it can be copied as well.
  olcommon::OLWorkDispatch::getWorkQueue()->async([held = release.get_future().share()] { held.wait(); });
  // "client_test" chooses no type itself, yet it is a watched key, so it sets off a new choice
  // that finds the report policy 8.
  olcommon::OLImprintObserverManager::sharedInstance().processImprintKey("client_test", "x", std::nullopt);
  EXPECT_EQ(manager->curReportPolicy()->reportPolicyType(), kReportPolicyBatch) << "moved to the work queue";
  // Must come before drain, which would otherwise wait on a queue that is still held.
  release.set_value();
  drain();
  EXPECT_EQ(manager->curReportPolicy()->reportPolicyType(), kReportPolicySmart);
  EXPECT_EQ(manager->curReportPolicy()->delegate(), delegate);
  // A single entry shows that one imprint change tells the delegate once.
  EXPECT_THAT(delegate->changes, ElementsAre(kReportPolicySmart));
}

}  // namespace
}  // namespace olanalytics
