/*
 * Drives the report engine on its work queue against the real store, then checks what a body
 * carries, which rows remain and which log lines were written. Rows are inserted straight into the
 * store, and a recording builder stands behind the engine, so a test can choose the defence level
 * or the build result. The last test puts the library's own builder and a collector in its place,
 * to follow an envelope from its file to its upload. Session counts include the engine's open
 * session, which is not removed with the closed ones.
 */
#include "OLAnalytics/Core/internal/ReportBody.h"

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Core/internal/UnsentRows.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/network/ServiceHosts.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/testing/Collector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// Gives the length the budget is held against: the "eof" checks below compare it with the engine's
// own figure, so both must serialise alike. A value that cannot be serialised counts as 0.
std::int64_t lengthOf(const nlohmann::json& json) {
  return static_cast<std::int64_t>(olcommon::OLUtils::JSONFragment(json).value_or("").size());
}

// Starts the engine and drains its queue before each test body, so no start-up work is pending
// when rows are stored. The start leaves one open session row: after storeSession("S1") the
// session table holds 2 rows.
class ReportBodyTest : public testing::AnalyticsTest {
 protected:
  ReportBodyTest() {
    useBuilder();
    MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
    drain();
  }

  static OLUaDB& store() { return OLUaDB::sharedInstance(); }
  static std::int64_t rows(const char* table) { return store().rowCountInTable(table).value(); }
  // `count` event rows of about `bytes` bytes each.
  static void storeEvents(int count, std::size_t bytes = 100) {
    // Ids restart at "e0" on each call, and all events belong to session "S1" with kind "ekv", so
    // a body lists them under that kind and session. `bytes` is the blob's length only; the row's
    // JSON is a little longer.
    std::vector<EventRow> events;
    for (int i = 0; i < count; ++i) {
      const nlohmann::json event = {{"id", "e" + std::to_string(i)}, {"blob", std::string(bytes, 'x')}};
      events.push_back({"S1", "e" + std::to_string(i), event.dump(), "ekv"});
    }
    // An assertion in a helper leaves only the helper: the test is marked failed but runs on.
    ASSERT_TRUE(store().insertEventsToEtTable(events).ok());
  }
  // A closed session whose page list is about `pageBytes` bytes.
  static void storeSession(const std::string& sid, std::size_t pageBytes = 10) {
    // The start at 1000 and the end at 61000 make a session of 60000. The padding goes into the
    // page's name, so its length belongs to the session and stays in a body whose events are left
    // out.
    ASSERT_TRUE(store().insertSessionToSdTable(sid, "1000").ok());
    ASSERT_TRUE(store().insertPageToSdTable(sid, nlohmann::json::array({{"p" + std::string(pageBytes, 'y'), 1, 2}}).dump()).ok());
    ASSERT_TRUE(store().insertSessionEndToSdTable(sid, "61000", {}).ok());
  }
  static nlohmann::json setupReportData(std::int64_t budget) {
    nlohmann::json body;
    // The lambda writes to a local through a reference, so this relies on runInWorkQueue returning
    // only once the lambda has run.
    MetrovaInternal::runInWorkQueue([&] { body = engine()->setupReportData(budget); });
    return body;
  }
  // Every stored error, event and closed session goes.
  static void clearStore() {
    for (const char* table : {OLUaDB::kEventTable, OLUaDB::kErrorTable}) ASSERT_TRUE(store().clearDataInTable(table, "").ok());
    // Passing the engine's own session id spares the open session; without it the counts of "the
    // closed session and the open one" would be one too low.
    ASSERT_TRUE(store().clearSdDataInTable(OLUaDB::kSessionTable, engine()->sessionID()).ok());
  }
};

TEST_F(ReportBodyTest, TheBodyFitsItsBudget) {
  // Events of more than the smallest budget, in few rows: each row costs a read and a parse.
  storeEvents(800, 750);
  storeSession("S1");
  // 800 events of 750 bytes make over 600,000 bytes, far below 4,000,000, so this body is whole
  // and its lengths set the budgets of the cases.
  const nlohmann::json full = setupReportData(4'000'000);
  const std::int64_t length = lengthOf(full);
  const std::int64_t analytics = lengthOf(full["content"]["analytics"]);
  // With the events alone above 512,000, the lowest budget used below, `analytics - 1`, still
  // reaches the trimming. Under 512,000 the answer would be null and the third case would test
  // something else.
  ASSERT_GT(analytics - lengthOf(full["content"]["analytics"]["sessions"]), 512000) << "events alone exceed the smallest budget";

  struct Case {
    const char* name;
    std::int64_t budget;
    bool whole, eof, events;
  };
  // Each budget is derived from a measured length, so the cases sit right on the boundary: a body
  // of exactly `length` bytes still fits, and one byte less of budget trims it.
  const std::vector<Case> cases = {
      {"exactly the budget: whole", length, true, false, true},
      {"one byte more: the analytics part alone, marked", length - 1, false, true, true},
      {"the analytics part one byte over: without events", analytics - 1, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json body = setupReportData(c.budget);
    if (c.whole) {
      EXPECT_EQ(body, full);
    }
    EXPECT_EQ(body["header"].contains("eof"), c.eof);
    // "eof" holds the length of the whole body, not of what was kept, so both trimmed cases expect
    // the same number.
    if (c.eof) {
      EXPECT_EQ(body["header"]["eof"], length);
    }
    EXPECT_EQ(body["content"]["analytics"].contains("ekv"), c.events);
    // Two session rows are stored, but only the closed "S1" is reported. It survives the trimming
    // that drops the events.
    EXPECT_THAT(body["content"]["analytics"]["sessions"], SizeIs(1));
  }
  EXPECT_EQ(rows(OLUaDB::kEventTable), 800) << "nothing goes before an envelope took it";

  // 511,999 is one below the smallest budget. The engine's own envelope is asked for through the
  // dispatcher, so it exists only after the drain.
  EXPECT_TRUE(setupReportData(511999).is_null());
  drain();
  EXPECT_THAT(builder_->callsNamed("buildEnvelopeWithExtHeader"), SizeIs(1))
      << "a small budget asks for an envelope of the engine's own";
  EXPECT_EQ(rows(OLUaDB::kEventTable), 0) << "which took the rows";

  // A page name of 600,000 bytes exceeds the budget of 512,000 by itself, so leaving out events
  // cannot help. The answer is then an empty object, unlike the null of a budget that is too
  // small.
  storeSession("S2", 600000);
  EXPECT_EQ(setupReportData(512000), nlohmann::json::object()) << "too large even without events";
  EXPECT_EQ(rows(OLUaDB::kSessionTable), 1) << "the version's closed sessions went; the open one stays";
}

// A report over its budget leaves rows out, and they are cleared unsent: with the envelope that
// takes the rest, or at once when nothing fits. One line counts them by table.
TEST_F(ReportBodyTest, RowsATrimmedReportClearsUnsentAreCountedInALine) {
  storeEvents(800, 750);
  storeSession("S1");
  const nlohmann::json whole = setupReportData(4'000'000);
  // One byte less than the analytics part needs: the sessions stay and the events are left out.
  const std::int64_t budget = lengthOf(whole["content"]["analytics"]) - 1;
  const nlohmann::json trimmed = setupReportData(budget);
  ASSERT_FALSE(trimmed["content"]["analytics"].contains("ekv"));
  EXPECT_THAT(linesOf(internal::kClearedUnsentLine), IsEmpty()) << "nothing is cleared before an envelope takes the rest";
  // A result with a header and no exception counts as built. The removal covers all the version's
  // rows, so the 800 events that the trimmed body left out go too, and only now is the line
  // written.
  MetrovaInternal::runInWorkQueue([] { engine()->removeCacheData({{"header", {{"built", true}}}}); });
  EXPECT_EQ(rows(OLUaDB::kEventTable), 0);
  // The line's arguments are the whole body's length, the budget, and the rows cleared unsent by
  // table. "S1" is missing from it because the trimmed body carried that session.
  EXPECT_THAT(linesOf(internal::kClearedUnsentLine),
              ::testing::ElementsAre(nlohmann::json::array({lengthOf(whole), budget, "800 rows of __et"})));

  storeEvents(2);
  storeSession("S2", 600000);
  // Reading removes nothing, so the whole length can be measured first and the next call still
  // finds the same rows.
  const std::int64_t length = lengthOf(setupReportData(4'000'000));
  EXPECT_EQ(setupReportData(512000), nlohmann::json::object());
  // One line from the envelope above and one from the body that did not fit; the whole read in
  // between added none. The open session is not counted, hence "1 row of __sd".
  ASSERT_EQ(linesOf(internal::kClearedUnsentLine).size(), 2u);
  EXPECT_EQ(linesOf(internal::kClearedUnsentLine).back(),
            nlohmann::json::array({length, 512000, "2 rows of __et, 1 row of __sd"}));
}

// One event no report can hold, by its length or by its length deflated as an envelope carries it,
// is damage: removed with its line, while the others are sent whole.
TEST_F(ReportBodyTest, AnEventLargerThanAnyReportIsDamageAndTheOthersAreSent) {
  std::string incompressible;
  // A fixed seed gives the same text on every run, and the unsigned arithmetic wraps by
  // definition. The first state is 1103527590; shifted by 16 it is 16838, which modulo 90 is 8, so
  // the first character is '!' + 8, a ')'. Characters spread this evenly over 90 values deflate
  // only slightly.
  for (std::uint32_t state = 1; incompressible.size() < 600'000;) {
    state = state * 1103515245u + 12345u;
    incompressible += static_cast<char>('!' + (state >> 16) % 90);
  }
  // The two blobs fail for different reasons: three million equal letters deflate to a few
  // thousand bytes, so only their plain length is too much, while the shorter second text is too
  // long once deflated.
  for (const std::string& blob : {std::string(3'000'000, 'x'), incompressible}) {
    SCOPED_TRACE(blob.size());
    clearStore();
    storeEvents(9);
    const nlohmann::json large = {{"id", "large"}, {"blob", blob}};
    ASSERT_TRUE(store().insertEventToErTable("S1", "large", large.dump(), "ekv").ok());
    storeSession("S1");
    // Log lines add up over both passes, so each pass compares with the count it started from.
    const std::size_t linesBefore = linesOf(olcommon::internal::kDamagedRowsLine).size();
    const nlohmann::json body = setupReportData(2'000'000);
    EXPECT_FALSE(body["header"].contains("eof"));
    // Reading through a pointer with a default turns a missing part of the path into an empty
    // array, so the check fails with a size of 0 instead of throwing.
    EXPECT_EQ(body.value(nlohmann::json::json_pointer("/content/analytics/ekv/0/S1"), nlohmann::json::array()).size(), 9u);
    EXPECT_EQ(rows(OLUaDB::kEventTable), 9);
    ASSERT_EQ(linesOf(olcommon::internal::kDamagedRowsLine).size(), linesBefore + 1);
    EXPECT_EQ(linesOf(olcommon::internal::kDamagedRowsLine).back()[1], "__et");
  }
}

TEST_F(ReportBodyTest, TheDefenceLevelDecidesWhatTheBodyCarries) {
  struct Case {
    int defcon;
    std::vector<std::string> parts;  // of the analytics dictionary
    std::int64_t eventsLeft, errorsLeft;
  };
  // Parts are listed alphabetically because the JSON object iterates its keys in sorted order. No
  // envelope is built here, so level 0 keeps its rows; from level 1 on, reading the body itself
  // deletes the events and errors.
  const std::vector<Case> cases = {
      {0, {"ekv", "error", "sessions"}, 1, 1},
      {1, {"sessions"}, 0, 0},
      {2, {"sessions"}, 0, 0},
      {3, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defcon);
    // Rows are stored afresh for each level, since the levels differ in what they delete.
    clearStore();
    storeEvents(1);
    ASSERT_TRUE(store().insertErrorToErTable("S1", R"({"c":"boom"})").ok());
    storeSession("S1");
    builder_->defconLevel = c.defcon;
    const nlohmann::json body = setupReportData(2'000'000);
    std::vector<std::string> parts;
    for (const auto& [key, value] : body["content"]["analytics"].items()) parts.push_back(key);
    EXPECT_EQ(parts, c.parts);
    EXPECT_EQ(rows(OLUaDB::kEventTable), c.eventsLeft);
    EXPECT_EQ(rows(OLUaDB::kErrorTable), c.errorsLeft);
    EXPECT_EQ(body["header"]["sdk_version"], "7.2.5");
    // "S1" also lasts 61000 - 1000 = 60000, so the duration alone would not tell the two sessions
    // apart; the id does.
    if (c.defcon == 2) {
      const nlohmann::json& session = body["content"]["analytics"]["sessions"].at(0);
      EXPECT_EQ(session["id"], engine()->sessionID()) << "the real session is replaced by a dummy";
      EXPECT_EQ(session["duration"], 60000);
    }
  }
}

TEST_F(ReportBodyTest, RowsStayWhenTheEnvelopeFailedAndGoOnceOneTookThem) {
  struct Case {
    const char* name;
    nlohmann::json result;
    bool kept;
  };
  // No body is read in these cases: the result goes straight to the removal, so only its content
  // decides. An empty result and a failure with 101 both keep the two events.
  const std::vector<Case> cases = {
      {"nothing built", nlohmann::json::object(), true},
      {"the file could not be written", {{"exception", 101}}, true},
      {"built", {{"header", {{"built", true}}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearStore();
    storeEvents(2);
    storeSession("S1");
    MetrovaInternal::runInWorkQueue([&] { engine()->removeCacheData(c.result); });
    EXPECT_EQ(rows(OLUaDB::kEventTable), c.kept ? 2 : 0);
  }
  // The three cases together log one line: only the result with an exception is a failed build,
  // while the empty one is not reported as such.
  EXPECT_THAT(linesOf("analytics_init_error38"), ::testing::ElementsAre(nlohmann::json::array({101})));

  // The interval policy's sessions alone: the same rule.
  library_->configureCache().setENetStatus(1);
  clearStore();
  storeSession("S1");
  // The recording builder answers this result to the next build, so the failing and the succeeding
  // pass run the same code over the same rows.
  builder_->buildResult = {{"exception", 101}};
  MetrovaInternal::runInWorkQueue([] { engine()->report().buildActivateSessionForBegonia(); });
  EXPECT_EQ(rows(OLUaDB::kSessionTable), 2) << "the closed session and the open one";
  builder_->buildResult = {{"header", {{"built", true}}}};
  MetrovaInternal::runInWorkQueue([] { engine()->report().buildActivateSessionForBegonia(); });
  EXPECT_EQ(rows(OLUaDB::kSessionTable), 1);
}

// With the disk full, the rows an envelope took cannot be removed. Sent, they would go again with
// every report; so the envelope is withdrawn before its upload, and the report waits for its next
// trigger rather than following the upload's end at once.
TEST_F(ReportBodyTest, AnEnvelopeWhoseRowsCannotBeRemovedIsWithdrawnAndTheReportWaitsForItsNextTrigger) {
  const olcommon::testing::ServiceHosts hosts = olcommon::testing::ServiceHosts::shipped();
  // The bundle carries the app version and the log hosts, so uploads go to hosts that the
  // collector can serve.
  const std::filesystem::path bundle = device_.root() / "Uploads.app";
  ASSERT_TRUE(foundation::createDirectory(bundle));
  ASSERT_TRUE(foundation::writeFile(bundle / "Info.json",
                                    nlohmann::json{{"CFBundleShortVersionString", testing::kTestAppVersion},
                                                   {olcommon::ServiceHosts::kLogPrimaryKey, hosts.logPrimary},
                                                   {olcommon::ServiceHosts::kLogSecondaryKey, hosts.logSecondary}}
                                        .dump()));
  foundation::Bundle::setMain(bundle);
  olcommon::testing::Collector collector;
  collector.serveOnDevice(*device_);
  // Replaces the recording builder, because this test needs envelope files that can be withdrawn
  // and uploads that can be counted.
  library_->setEnvelopeBuilder(olcommon::OLEnvelopeBuild::envelopeBuilding());
  olcommon::OLConfigureCache::setObject("YES", "olZeroKey");
  library_->configureCache().setENetStatus(1);
  storeEvents(60);
  storeSession("S1");
  // Runs the statement over a connection of its own. A trigger is stored in the database file, so
  // it also stops the engine's deletes. RAISE(ABORT) undoes only the statement that fired it; the
  // events deleted earlier come back only if their transaction is rolled back.
  const auto fault = [](const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(olcommon::OLFileUtility::uaDBFilePath().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  };
  // Sessions are removed last: the events removed before them must come back.
  fault("CREATE TRIGGER full BEFORE DELETE ON __sd BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  // Drains after the job, so the envelope, its removal or its upload are finished before anything
  // is counted.
  const auto report = [this] {
    MetrovaInternal::runInWorkQueue([] { engine()->beginPerformJob(0); });
    drain();
  };
  // Counts the lines since the test began, so the number grows with each withdrawal and stays the
  // same when no report ran.
  const auto withdrawn = [this] {
    return logManager_.linesWithFormat("The envelope %@ is withdrawn: the rows it took could not be removed.").size();
  };
  // Takes only requests whose content type begins with "ut/a" and returns their analytics part, so
  // other uploads do not disturb the count.
  const auto reports = [&collector] {
    std::vector<nlohmann::json> analytics;
    for (const olcommon::testing::CollectedRequest& request : collector.requests()) {
      if (!request.header("Content-Type").value_or("").starts_with("ut/a")) continue;
      analytics.push_back(request.envelope.value().json()["analytics"]);
    }
    return analytics;
  };

  report();
  EXPECT_EQ(withdrawn(), 1u);
  // The withdrawn envelope leaves no file behind, so a later upload finds nothing to send.
  EXPECT_THAT(olcommon::OLFileUtility::envelopeFiles(), IsEmpty());
  EXPECT_EQ(reports().size(), 0u) << "never uploaded";
  EXPECT_EQ(rows(OLUaDB::kEventTable), 60) << "all rows stay, or none";
  EXPECT_EQ(rows(OLUaDB::kSessionTable), 2) << "the closed session and the open one";

  // What an upload's end asks for: no new report follows it.
  olcommon::OLWorkDispatch::sendEvent(nlohmann::json{{olcommon::kIdleFromKey, olcommon::kIdleFromNetwork}},
                                      olcommon::kEventIdleEnvelope, nullptr);
  drain();
  EXPECT_EQ(withdrawn(), 1u) << "the report waits for its next trigger";
  // A job begun directly is a trigger, so it ends the waiting. The trigger in the database still
  // stands, and this report is withdrawn as well.
  report();
  EXPECT_EQ(withdrawn(), 2u) << "which reports again";

  fault("DROP TRIGGER full");
  // The first report sends the 60 events and can now remove them; the second shows that nothing is
  // left to send again.
  report();
  report();
  const std::vector<nlohmann::json> sent = reports();
  ASSERT_EQ(sent.size(), 1u) << "each event reaches the service once";
  EXPECT_THAT(sent[0]["ekv"][0]["S1"], SizeIs(60));
  EXPECT_EQ(rows(OLUaDB::kEventTable), 0);
  EXPECT_EQ(withdrawn(), 2u);
}

}  // namespace
}  // namespace olanalytics
