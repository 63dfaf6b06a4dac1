/*
 * Runs session starts end to end: a test prepares stored rows, settings or files, starts a
 * session, drains the work queue and then looks at what is left. Envelopes go either to a
 * recording builder, whose answer the test sets beforehand and whose calls it reads back, or to
 * the real builder, which leaves upload-cache rows or files to count. The stored row counts show
 * whether an envelope took its rows, so most checks pair a build with the rows remaining after it.
 * Settings, database and files are shared state, which makes the order of the steps inside a test
 * matter.
 */
#include "OLAnalytics/Core/internal/SessionStarts.h"

#include <sqlite3.h>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/device/Device.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using olcommon::OLConfigureCache;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// A build result with a header and no "exception", which the session starts take as an envelope
// that was made.
const nlohmann::json kBuilt = {{"header", {{"built", true}}}};

// Starts and reachability notices do their work on the queue, so a test calls drain() after them
// before it counts builds, rows or files.
class SessionStartsTest : public testing::AnalyticsTest {
 protected:
  // The first start of a launch; later ones in the same launch go through sessionStartAgain().
  static void startSession() { MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey); }
  // The state sent here ends up as "state_s" in the start's row, which lets a test tell this start
  // from the launch's own.
  static void sessionStartAgain() {
    olcommon::OLWorkDispatch::sendEvent(nlohmann::json{{"olState", 1}}, kTypeSessionStart, engine());
  }
  static std::int64_t rows(const char* table) { return OLUaDB::sharedInstance().rowCountInTable(table).value(); }
  std::vector<olcommon::testing::RecordingEnvelopeBuilder::Call> sessionStartBuilds() const {
    return builder_->callsNamed("buildEnvelopeWithExtHeader:subFolder");
  }
  // The activation key is stored before the network status changes, because the notice of that
  // change asks for an envelope and the gate then has to find both.
  static void activate(std::int32_t network) {
    OLConfigureCache::setObject("YES", "olZeroKey");
    OLConfigureCache::sharedInstance().updateReachability(network);
  }
  // The stored rows of every table now belong to `version`.
  static void markRowsOfVersion(const std::string& version) {
    // A connection of the helper's own, beside the engine's, as the version column is written
    // directly. A failed ASSERT here leaves only this helper, not the test that called it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(olcommon::OLFileUtility::uaDBFilePath().c_str(), &db), SQLITE_OK);
    for (const char* table : {"__et", "__er", "__sd", "__st"}) {
      // Without a WHERE clause the update reaches each row already stored but none added later, so
      // call this after the inserts.
      const std::string sql = std::string("UPDATE ") + table + " SET __ve='" + version + "'";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
  }
};

TEST_F(SessionStartsTest, TheFirstEnvelopeCarriesTheActivationMarkAndLaterOnesWaitForANetwork) {
  useBuilder();
  // With this answer the build counts as failed: the row stays, no activation time is noted and
  // the "atm" mark is still due on the next envelope.
  builder_->buildResult = {{"exception", 101}};
  startSession();
  drain();
  ASSERT_THAT(sessionStartBuilds(), SizeIs(1)) << "the very first is built before activation";
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 1) << "a failed build keeps the start";
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olActivateMsg"));

  // The same start path now gets a good answer, so the second build takes the row kept from the
  // first one along with its own.
  builder_->buildResult = kBuilt;
  sessionStartAgain();
  drain();
  ASSERT_THAT(sessionStartBuilds(), SizeIs(2));
  // Index 1 is the second build. Its arguments are the extra header at 0, the body at 1 and the
  // subfolder at 2.
  const nlohmann::json first = sessionStartBuilds()[1].arguments;
  EXPECT_EQ(first[0]["atm"], "1");
  EXPECT_EQ(first[0]["st"], "1");
  EXPECT_EQ(first[2], "sessionstart");
  ASSERT_THAT(first[1]["analytics"]["sessions"], SizeIs(2)) << "the kept start went with it";
  EXPECT_EQ(first[1]["analytics"]["sessions"][0]["id"], engine()->sessionID());
  EXPECT_EQ(first[1]["analytics"]["sessions"][1]["state_s"], 1) << "the state the start was sent with";
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 0);
  EXPECT_TRUE(OLConfigureCache::objectWithKey("olActivateMsg"));

  // The first envelope has been made, so the exception for the very first start no longer applies
  // and the row is stored without a build.
  sessionStartAgain();
  drain();
  EXPECT_THAT(sessionStartBuilds(), SizeIs(2)) << "not activated, no network: it waits";
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 1);

  activate(1);  // the reachability notice asks for the envelope (type 274)
  drain();
  ASSERT_THAT(sessionStartBuilds(), SizeIs(3));
  // The mark belongs to the first envelope that was made, which was the second build; this third
  // one goes without it.
  EXPECT_FALSE(sessionStartBuilds()[2].arguments[0].contains("atm"));
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 0);
}

TEST_F(SessionStartsTest, BeforeActivationStartsWaitInTheUploadCacheAndReturnToTheirFolder) {
  // The real builder is needed here, since the test counts upload-cache rows and files rather than
  // recorded calls.
  library_->setEnvelopeBuilder(olcommon::OLEnvelopeBuild::envelopeBuilding());
  startSession();
  drain();
  sessionStartAgain();
  drain();
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 1) << "the second waits for activation";
  // Only the network is given; "olZeroKey" is still unset, so the waiting start goes to the upload
  // cache and not to a file.
  library_->configureCache().setENetStatus(1);
  olcommon::OLWorkDispatch::sendEvent({}, olcommon::kEventSessionStart, nullptr);
  drain();
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 0);
  EXPECT_EQ(olcommon::OLEnvelopeBuild::sharedInstance().cacheRowCount(), 2) << "both starts, as upload-cache rows";
  const auto sessionStartFiles = [] {
    return olcommon::OLFileUtility::itemsInDir(olcommon::OLFileUtility::ostrelDirectory() / "sessionstart",
                                               "_envelope.log");
  };
  EXPECT_THAT(sessionStartFiles(), SizeIs(0));

  // Activation comes before the replay, which then turns the two cached rows into two files;
  // before it the folder held none.
  OLConfigureCache::setObject("YES", "olZeroKey");
  olcommon::OLWorkDispatch::sendEvent({}, olcommon::kEventCacheReplay, nullptr);
  drain();
  EXPECT_THAT(sessionStartFiles(), SizeIs(2)) << "replayed into the subfolder";
}

TEST_F(SessionStartsTest, AnOldVersionsRowsGoInTheirOwnEnvelopeAndAFailedOneIsTriedAgain) {
  useBuilder();
  // One event and one finished session of an earlier run, stored before the rows are marked as
  // 3.1.0.
  ASSERT_TRUE(OLUaDB::sharedInstance().insertEventToErTable("S0", "tap", R"({"id":"tap"})", "ekv").ok());
  ASSERT_TRUE(OLUaDB::sharedInstance().insertSessionToSdTable("S0", "1000").ok());
  ASSERT_TRUE(OLUaDB::sharedInstance().insertSessionEndToSdTable("S0", "2000", {}).ok());
  markRowsOfVersion("3.1.0");
  // The settings say that the data belongs to 3.1.0, preceded by 3.0.0, so the start under 3.2.0
  // is a version change.
  OLConfigureCache::setObject("3.1.0", "OLAppVersion");
  OLConfigureCache::setObject("3.0.0", "OLAppPreVersion");
  builder_->buildResult = {{"exception", 101}};
  startSession();
  drain();
  ASSERT_THAT(builder_->callsNamed("buildEnvelopeWithExtHeader"), SizeIs(1));
  // The old rows go out under their own version, with 3.0.0 as the previous one, while the
  // settings move on by one step: 3.1.0 becomes the previous version and 3.2.0 the current.
  const nlohmann::json header = builder_->callsNamed("buildEnvelopeWithExtHeader")[0].arguments[0];
  EXPECT_EQ(header["app_version"], "3.1.0");
  EXPECT_EQ(header["$pr_ve"], "3.0.0");
  EXPECT_EQ(OLConfigureCache::objectWithKey("OLAppPreVersion"), "3.1.0");
  EXPECT_EQ(OLConfigureCache::objectWithKey("OLAppVersion"), "3.2.0");
  EXPECT_EQ(rows(OLUaDB::kEventTable), 1) << "kept after the failed build";

  struct Case {
    nlohmann::json result;
    std::int64_t eventsLeft;
  };
  // The order matters: 101 keeps the event, so there is still one to send when 113 comes, and 113
  // then removes it.
  for (const Case& c : {Case{{{"exception", 101}}, 1}, Case{{{"exception", 113}}, 0}}) {
    SCOPED_TRACE(c.result.dump());
    builder_->buildResult = c.result;
    sessionStartAgain();
    drain();
    // Recorded calls add up over the loop, so the last one is the retry of this round.
    EXPECT_EQ(builder_->callsNamed("buildEnvelopeWithExtHeader").back().arguments[0]["app_version"], "3.1.0")
        << "tried again at the next session start";
    EXPECT_EQ(rows(OLUaDB::kEventTable), c.eventsLeft) << "a failure for size is not tried again";
  }
}

TEST_F(SessionStartsTest, AnEnvelopeWhoseStartsCannotBeRemovedIsWithdrawn) {
  library_->setEnvelopeBuilder(olcommon::OLEnvelopeBuild::envelopeBuilding());
  activate(1);
  startSession();
  drain();
  ASSERT_EQ(rows(OLUaDB::kSessionStartTable), 0) << "the first start went";
  const auto sessionStartFiles = [] { return olcommon::OLFileUtility::envelopeFilesWithSubFolder("sessionstart"); };
  // The count after the first start is the baseline that the withdrawn envelope must leave
  // unchanged.
  const std::size_t sent = sessionStartFiles().size();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(olcommon::OLFileUtility::uaDBFilePath().c_str(), &db), SQLITE_OK);
  // The trigger is stored in the database file, so it also stops deletes made through the engine's
  // connection. It is created after the first start, whose row had to go normally.
  const char* fault = "CREATE TRIGGER full BEFORE DELETE ON __st BEGIN SELECT RAISE(ABORT, 'full'); END";
  ASSERT_EQ(sqlite3_exec(db, fault, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  sessionStartAgain();
  drain();
  // The start is still stored and can go in a later envelope; had this envelope stayed too, the
  // start would be sent twice.
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 1);
  EXPECT_EQ(sessionStartFiles().size(), sent) << "its envelope withdrawn";
  EXPECT_EQ(logManager_.linesWithFormat("The envelope %@ is withdrawn: the rows it took could not be removed.").size(),
            1u);
}

TEST_F(SessionStartsTest, TextThatIsNotUtf8InAStoredFileOrDefaultIsReadAsAbsent) {
  // The bytes ff and fe never occur in valid UTF-8, so the text is damaged although its beginning
  // is readable.
  const std::string damaged = "3.1\xff\xfe";
  // `damage` runs before the relaunch and `check` after the session start has drained.
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::function<void()> check;
    const char* logged = "";  // on standard error
  };
  const std::vector<Case> cases = {
      // {"k": the bytes ff fe}
      {"a pre-property text",
       [] { ASSERT_TRUE(foundation::writeFile(olcommon::OLHelper::pellorPreFilePath(), "\xa1\x61\x6b\x62\xff\xfe")); },
       [] { EXPECT_TRUE(OLAAttribute::sharedInstance().getPreProperties().empty()); }, "corrupt pre-property file"},
      // {the bytes ff fe: "1"}
      {"a super-property key",
       [] {
         ASSERT_TRUE(foundation::writeFile(olcommon::OLHelper::pellorSuperFilePath(), "\xa1\x62\xff\xfe\x61\x31"));
       },
       [] { EXPECT_TRUE(OLAAttribute::sharedInstance().pellorDic().empty()); }, "corrupt super-property file"},
      {"the version the data belongs to", [&] { OLConfigureCache::setObject(damaged, "OLAppVersion"); },
       [] { EXPECT_EQ(OLConfigureCache::objectWithKey("OLAppVersion"), "3.2.0") << "as on a first launch"; }},
      {"the previous version", [&] { OLConfigureCache::setObject(damaged, "OLAppPreVersion"); },
       [] { EXPECT_EQ(OLConfigureCache::objectWithKey("OLAppPreVersion"), "0"); }},
      {"the previous version's date",
       [&] {
         // With the test's own version stored as the current one, the damaged date is met without
         // a version change.
         OLConfigureCache::setObject(testing::kTestAppVersion, "OLAppVersion");
         OLConfigureCache::setObject(damaged, "OLAppPreVersionDate");
       },
       [] { EXPECT_EQ(OLConfigureCache::objectWithKey("OLAppPreVersionDate"), olcommon::OLUtils::dateString()); }},
      // It reaches analytics in the header of every envelope the core builds.
      {"the device identifier", [&] { OLConfigureCache::setObject(damaged, "olOidStr"); }, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings and files outlast a relaunch, so what an earlier case left is cleared and each case
    // has only its own damage.
    for (const char* key : {"OLAppVersion", "OLAppPreVersion", "OLAppPreVersionDate", "olOidStr"}) {
      OLConfigureCache::removeObjectForKey(key);
    }
    for (const auto& file : {olcommon::OLHelper::pellorPreFilePath(), olcommon::OLHelper::pellorSuperFilePath()}) {
      std::filesystem::remove(file);
    }
    // The damage is in place before the relaunch, so the new launch meets it as stored data.
    c.damage();
    relaunch();
    // The builder and the activation are set again for the relaunched library, before the session
    // starts.
    library_->setEnvelopeBuilder(olcommon::OLEnvelopeBuild::envelopeBuilding());
    activate(1);
    ::testing::internal::CaptureStderr();
    startSession();
    drain();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(c.logged));
    // Checked in every case, including the device identifier, whose own check is empty: damaged
    // text must not stop the start halfway.
    EXPECT_TRUE(engine()->marloSessionBegin()) << "the session start ran to its end";
    c.check();
  }
}

}  // namespace
}  // namespace olanalytics
