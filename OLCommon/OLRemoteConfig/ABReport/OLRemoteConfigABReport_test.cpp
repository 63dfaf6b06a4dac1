/*
 * Drives exposure reporting through the configuration facade and judges it by the "/ablog"
 * requests collected and the rows left in the store. Reading an experiment value queues a report,
 * drain() lets the queued work finish, and only then are the requests counted. The tests move the
 * clock to cross the report interval, and relaunch to get a new reporter with its resend. The id
 * format is checked apart, without any of this setup.
 */
#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/testing/RemoteConfigStoreTest.h"
#include "OLCommon/OLRemoteConfig/testing/RemoteConfigFacadeTest.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::storedExposureReport;

// Only "color" carries both "e" and "g" and so counts as an experiment; "plain" has neither and
// "half" lacks the group. The fractional "ts" shows the truncation in the report id.
const nlohmann::json kExperimentReply = {
    {"ts", 1234.9},
    {"cc", {{{"k", "color"}, {"v", "red"}, {"e", 7}, {"g", 2}}, {{"k", "plain"}, {"v", 1}}, {{"k", "half"}, {"v", 2}, {"e", 9}}}}};

class ABReportTest : public testing::RemoteConfigFacadeTest {
 protected:
  // The facade with the experiment reply active.
  std::shared_ptr<OLRemoteConfig> activeFacade() {
    std::shared_ptr<OLRemoteConfig> config = makeFacade();
    // The answer has to be lined up before the fetch that consumes it.
    collector_.answerNext(replyAnswer(kExperimentReply));
    config->fetchAndActivateWithCompletionHandler(nullptr);
    drain();
    return config;
  }
  std::vector<nlohmann::json> reportBodies() const {
    std::vector<nlohmann::json> bodies;
    for (const testing::CollectedRequest& request : collector_.requests()) {
      // The fetches of the configuration are collected as well, so the path picks out the reports.
      if (request.path == "/ablog") bodies.push_back(nlohmann::json::parse(request.body));
    }
    return bodies;
  }
  static std::vector<std::string> failedReportIds() {
    std::vector<std::string> ids;
    for (const auto& failed : OLRemoteConfigStore::shareInstance().getFailedABRemoteConfig()) {
      // Gives the "key" member of each stored report, not the full report id; a stored text that
      // is not a report with a key throws and fails the test.
      ids.push_back(nlohmann::json::parse(failed.reportJson).at("key"));
    }
    return ids;
  }
};

TEST_F(ABReportTest, AnExperimentValueIsReportedOncePerIntervalAndNeverWhileInFlight) {
  std::shared_ptr<OLRemoteConfig> config = activeFacade();
  // Taken before the read and compared exactly with the reported time, which works because the
  // test moves the clock itself. The JSON comparison goes by value, so the double here equals the
  // integer in the body.
  const double firstRead = static_cast<double>(OLUtils::UTCIntervalMS());
  EXPECT_EQ(config->configValueForKey("color"), "red");
  config->configValueForKey("plain");
  config->configValueForKey("half");
  drain();

  std::vector<nlohmann::json> bodies = reportBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // The whole body is compared, so an unexpected extra member, such as "olid", would fail as well.
  EXPECT_EQ(bodies[0], nlohmann::json::array({{{"clientTs", firstRead},
                                               {"key", "color"},
                                               {"value", "red"},
                                               {"expId", 7},
                                               {"groupId", 2},
                                               {"appkey", testing::kEnvelopeTestAppKey}}}));
  const std::vector<nlohmann::json> rows = OLRemoteConfigStore::shareInstance().getABRemoteConfig();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("reportId"), "1234_color");

  struct Step {
    std::string name;
    int advanceMs;
    int reads;
    std::size_t expectedReports;
  };
  // The steps build on each other, and the expected counts are running totals. After 10 s nothing
  // is due; 50 s more makes exactly 60 s, so the first of two reads reports and the second finds
  // it in flight, giving 2. A read at once adds nothing, and another 60 s brings the total to 3.
  const std::vector<Step> steps = {
      {"10 s after a success", 10000, 1, 1},
      {"60 s after it, two reads before the post completes", 50000, 2, 2},
      {"at once again", 0, 1, 2},
      {"another 60 s on", 60000, 1, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    advanceClock(step.advanceMs);
    for (int i = 0; i < step.reads; ++i) config->configValueForKey("color");
    drain();
    EXPECT_EQ(reportBodies().size(), step.expectedReports);
  }
}

TEST_F(ABReportTest, TheSameKeyUnderANewReplyIsAFirstExposure) {
  std::shared_ptr<OLRemoteConfig> config = activeFacade();
  config->configValueForKey("color");
  drain();
  nlohmann::json newer = kExperimentReply;
  // The id changes from "1234_color" to "2000_color", so the read below is reported although the
  // clock has not moved and the earlier id is still inside its interval.
  newer["ts"] = 2000;
  collector_.answerNext(replyAnswer(newer));
  config->fetchAndActivateWithCompletionHandler(nullptr);
  drain();
  config->configValueForKey("color");
  drain();
  EXPECT_EQ(reportBodies().size(), 2u);
  EXPECT_EQ(OLRemoteConfigStore::shareInstance().getABRemoteConfig().size(), 2u);
}

TEST_F(ABReportTest, FailedReportsAreKeptAndResentInOneRequestByTheNextReporter) {
  std::shared_ptr<OLRemoteConfig> config = activeFacade();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Each failed post leaves its own stored row, even under the same report id, which is why
    // "color" is expected twice below.
    collector_.answerNext(testing::Answer{.status = 500, .contentType = "text/plain", .body = "down"});
    config->configValueForKey("color");
    drain();
  }
  EXPECT_EQ(reportBodies().size(), 2u) << "a report id that never succeeded is due at once";
  EXPECT_THAT(failedReportIds(), ElementsAre("color", "color"));

  relaunchRouted();
  // A failure stored while the resend is in flight must stay.
  collector_.onRequest([](const testing::CollectedRequest& request) {
    if (request.path == "/ablog") {
      OLRemoteConfigStore::shareInstance().saveFailedABRemoteConfigWithReportJson(storedExposureReport("later"),
                                                                                  "1_later");
    }
  });
  // Making the reporter is enough to start the resend; no value has to be read.
  OLRemoteConfigABReport::shareInstance();
  drain();

  const std::vector<nlohmann::json> bodies = reportBodies();
  ASSERT_EQ(bodies.size(), 3u) << "the two failed posts, then one resend";
  // Each original body is an array with one report, so the resend must hold the first element of
  // both, in the order they were stored.
  EXPECT_EQ(bodies[2], nlohmann::json::array({bodies[0][0], bodies[1][0]}));
  EXPECT_THAT(failedReportIds(), ElementsAre("later"));
}

TEST_F(ABReportTest, AFailedResendKeepsTheStoredReportsAndRowsThatAreNoReportsAreNotSent) {
  OLRemoteConfigStore& store = OLRemoteConfigStore::shareInstance();
  // One text does not parse at all, the other parses but is an array; a report has to be an
  // object.
  store.saveFailedABRemoteConfigWithReportJson("not json", "1_a");
  store.saveFailedABRemoteConfigWithReportJson("[1]", "1_b");
  OLRemoteConfigABReport::shareInstance();
  drain();
  EXPECT_THAT(reportBodies(), IsEmpty()) << "nothing is a report, nothing is sent";
  EXPECT_THAT(store.getFailedABRemoteConfig(), IsEmpty()) << "the damaged rows are removed";

  relaunchRouted();
  OLRemoteConfigStore::shareInstance().saveFailedABRemoteConfigWithReportJson(storedExposureReport("x"), "1_x");
  // The 503 makes the resend fail, so the row must outlive this launch and be sent by the reporter
  // of the next one.
  collector_.answerNext(testing::Answer{.status = 503, .contentType = "text/plain", .body = "busy"});
  OLRemoteConfigABReport::shareInstance();
  drain();
  EXPECT_EQ(reportBodies().size(), 1u);
  EXPECT_EQ(OLRemoteConfigStore::shareInstance().getFailedABRemoteConfig().size(), 1u);

  relaunchRouted();
  OLRemoteConfigABReport::shareInstance();
  drain();
  // Earlier launches' requests are still in the collector, so the last body is the one this launch
  // sent.
  EXPECT_EQ(reportBodies().back(), nlohmann::json::array({nlohmann::json::parse(storedExposureReport("x"))}));
  EXPECT_THAT(OLRemoteConfigStore::shareInstance().getFailedABRemoteConfig(), IsEmpty());
}

// Negative numbers move toward zero, and NaN is tried next to a huge value because a plain range
// test treats the two differently.
TEST(ABReportIdTest, TheIdentifierIsTruncatedAndOutOfRangeOnesCountAsZero) {
  EXPECT_EQ(OLRemoteConfigABReport::reportIdOf(1234.9, "color"), "1234_color");
  EXPECT_EQ(OLRemoteConfigABReport::reportIdOf(-3.7, "k"), "-3_k");
  EXPECT_EQ(OLRemoteConfigABReport::reportIdOf(1e30, "k"), "0_k");
  EXPECT_EQ(OLRemoteConfigABReport::reportIdOf(std::numeric_limits<double>::quiet_NaN(), "k"), "0_k");
}

}  // namespace
}  // namespace olcommon
