// Damage in "ua.db" never stops analytics for good: a damaged row is left out and removed, a file
// of another shape or one whose damage shows after the open is replaced, each with a line.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Core/AnalyticsInventory.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/testing/DamagedStoreFiles.h"

namespace olanalytics {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using olcommon::internal::kDamagedRowsLine;
using olcommon::internal::kDamagedStoreLine;
using olcommon::internal::kForeignObjectsLine;
using olcommon::internal::kOpenFailureLine;

class OLUaDBDamageTest : public testing::AnalyticsTest {
 protected:
  static std::filesystem::path file() { return olcommon::OLFileUtility::uaDBFilePath(); }
  static OLUaDB& store() { return OLUaDB::sharedInstance(); }
  static std::string version() { return testing::kTestAppVersion; }
  static std::int64_t rows(const char* table) { return store().rowCountInTable(table).value(); }
  // Three rows in each table: sessions s1 to s3, closed, each with an event, an error and a start.
  static void fillEveryTable() {
    for (const std::string sid : {"s1", "s2", "s3"}) {
      ASSERT_TRUE(store().insertSessionToSdTable(sid, "1000").ok());
      ASSERT_TRUE(store().insertPageToSdTable(sid, "[{\"page\":\"home\"}]").ok());
      ASSERT_TRUE(store().insertSessionEndToSdTable(sid, "2000", {.preProperties = "{\"p\":1}"}).ok());
      ASSERT_TRUE(store().insertSessionToStTable(sid, "1000", "{\"st\":1}").ok());
      ASSERT_TRUE(store().insertEventToErTable(sid, "tap", "{\"id\":\"tap\"}", "ekv").ok());
      ASSERT_TRUE(store().insertErrorToErTable(sid, "{\"crash\":1}").ok());
    }
  }
};

// A row that cannot go into a report is left out, removed and named in a line; the other rows of
// its table are read as before.
TEST_F(OLUaDBDamageTest, ADamagedRowIsLeftOutAndRemovedAndTheOthersAreRead) {
  using Load = std::function<foundation::Result<StoreRows>()>;
  const Load events = [] { return store().loadEtTableWithVersion(version(), ""); };
  const Load sessions = [] { return store().loadSdTableWithVersion(version(), ""); };
  const Load errors = [] { return store().loadErTableWithVersion(version(), ""); };
  const Load starts = [] { return store().loadStTableWithVersion(version(), ""); };
  const std::string undecryptable = "'bm90IGEgY2lwaGVydGV4dA=='";
  struct Case {
    std::string name;
    const char* table;
    std::string set;
    Load load;
  };
  const std::vector<Case> cases = {
      {"an event's session id that is not UTF-8", "__et", "__i = CAST(x'ff' AS TEXT)", events},
      {"an event's content that is a blob", "__et", "__s = x'7b7d'", events},
      {"an event's content that does not decrypt", "__et", "__s = " + undecryptable, events},
      {"an event's content that is no JSON", "__et", "__s = '" + store().AESEncryptData("{\"id\":").value() + "'", events},
      {"a session's id that is not UTF-8", "__sd", "__ii = CAST(x'ff' AS TEXT)", sessions},
      {"a session's page list that does not decrypt", "__sd", "__a = " + undecryptable, sessions},
      {"a session's pre-properties that are no JSON", "__sd", "__pp = '{'", sessions},
      {"an error's context that decrypts to bytes that are not UTF-8", "__er",
       "__a = '" + store().AESEncryptData("\xff\xfe").value() + "'", errors},
      {"a session start's property that is not UTF-8", "__st", "__c = CAST(x'7bff7d' AS TEXT)", starts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file().string() + suffix);
    fillEveryTable();
    ASSERT_TRUE(store().runSql("UPDATE " + std::string(c.table) + " SET " + c.set + " WHERE id = (SELECT min(id) FROM " +
                               c.table + ")").ok());
    const std::size_t linesBefore = linesOf(kDamagedRowsLine).size();
    foundation::Result<StoreRows> read = c.load();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().size(), 2u);
    for (const StoreRow& row : read.value()) EXPECT_NE(row["sessionId"], "s1");
    EXPECT_EQ(rows(c.table), 2) << "the damaged row is removed";
    EXPECT_EQ(c.load().value().size(), 2u);
    const auto lines = linesOf(kDamagedRowsLine);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back()[0], 1);
    EXPECT_EQ(lines.back()[1], c.table);
    EXPECT_EQ(lines.back()[2], "ua.db");
  }
}

// A version heads its own report, so a row whose version is no UTF-8 text is damage too.
TEST_F(OLUaDBDamageTest, ARowWhoseVersionIsNotUtf8IsLeftOutOfTheVersionsAndRemoved) {
  for (const char* table : {"__et", "__er", "__sd", "__st"}) {
    SCOPED_TRACE(table);
    relaunch();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file().string() + suffix);
    fillEveryTable();
    ASSERT_TRUE(store().runSql("UPDATE " + std::string(table) +
                               " SET __ve = CAST(x'31ff' AS TEXT) WHERE id = (SELECT min(id) FROM " + table + ")").ok());
    const std::size_t linesBefore = linesOf(kDamagedRowsLine).size();
    EXPECT_EQ(store().loadVersionsInTables().value(), std::vector<std::string>{version()});
    EXPECT_EQ(rows(table), 2);
    ASSERT_EQ(linesOf(kDamagedRowsLine).size(), linesBefore + 1);
    EXPECT_EQ(linesOf(kDamagedRowsLine).back()[1], table);
  }
}

// A valid SQLite file whose tables lack the store's columns fails every insert; it is damage,
// replaced at the open with a line, and the store keeps rows again.
TEST_F(OLUaDBDamageTest, AStoreOfAnotherShapeIsReplaced) {
  for (const char* shape : {"CREATE TABLE __et(a)", "CREATE TABLE __sd(a)", "CREATE TABLE __er(a)", "CREATE TABLE __st(a)",
                            "CREATE TABLE __et(id TEXT, __i TEXT, __e TEXT, __s TEXT, __t TEXT, __ve TEXT, __sve TEXT)",
                            "CREATE VIEW __er AS SELECT 1 AS a",
                            // More columns than its own, which its inserts cannot leave out.
                            "CREATE TABLE __et (id INTEGER, __i TEXT, __e TEXT, __s TEXT, __t TEXT, __ve TEXT, __sve TEXT, "
                            "__n TEXT NOT NULL, PRIMARY KEY (id))",
                            "CREATE TABLE __et (id INTEGER, __i TEXT, __e TEXT, __s TEXT, __t TEXT, __ve TEXT, __sve TEXT, "
                            "__n TEXT, PRIMARY KEY (id, __n))"}) {
    SCOPED_TRACE(shape);
    store().closeDB();
    olcommon::testing::writeForeignStore(file(), shape);
    relaunch();
    const std::size_t linesBefore = linesOf(kDamagedStoreLine).size();
    fillEveryTable();
    for (const char* table : {"__et", "__sd", "__er", "__st"}) EXPECT_EQ(rows(table), 3) << table;
    ASSERT_EQ(linesOf(kDamagedStoreLine).size(), linesBefore + 1);
    EXPECT_EQ(linesOf(kDamagedStoreLine).back()[0], "ua.db");
  }
}

// A store a newer build or another program has changed keeps its rows: more columns after the
// store's own, which its inserts may leave out, are no damage; triggers and views it does not make
// are dropped with one line. Waiting events are read, new ones written, reported ones deleted.
TEST_F(OLUaDBDamageTest, ANewerBuildsColumnsOrForeignTriggersLeaveTheRowsInUse) {
  struct Case {
    const char* name;
    const char* change;
    const char* dropped;
  };
  const std::vector<Case> cases = {
      {"a trailing column in every table",
       "ALTER TABLE __et ADD COLUMN __n TEXT; ALTER TABLE __sd ADD COLUMN __n TEXT; "
       "ALTER TABLE __er ADD COLUMN __n TEXT; ALTER TABLE __st ADD COLUMN __n TEXT",
       nullptr},
      {"a trailing column that is NOT NULL with a default", "ALTER TABLE __et ADD COLUMN __n INTEGER NOT NULL DEFAULT 0",
       nullptr},
      {"a trigger that refuses deletes",
       "CREATE TRIGGER keep_events BEFORE DELETE ON __et BEGIN SELECT RAISE(ABORT, 'x'); END", "trigger keep_events"},
      {"a trigger that refuses inserts",
       "CREATE TRIGGER \"no \"\"events\" BEFORE INSERT ON __et BEGIN SELECT RAISE(ABORT, 'x'); END",
       "trigger no \"events"},
      {"a view", "CREATE VIEW recent AS SELECT * FROM __et", "view recent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file().string() + suffix);
    fillEveryTable();
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(store().insertEventToErTable("s1", "tap", "{\"id\":\"tap\"}", "ekv").ok());
    store().closeDB();
    olcommon::testing::changeClosedStore(file(), c.change);
    relaunch();
    const std::size_t damageBefore = linesOf(kDamagedStoreLine).size();
    const std::size_t droppedBefore = linesOf(kForeignObjectsLine).size();
    EXPECT_EQ(store().loadEtTableWithVersion(version(), "").value().size(), 10u);
    EXPECT_EQ(store().loadSdTableWithVersion(version(), "").value().size(), 3u);
    EXPECT_TRUE(store().insertEventToErTable("s2", "tap", "{\"id\":\"tap\"}", "ekv").ok());
    EXPECT_TRUE(store().insertSessionToStTable("s4", "1000", "{\"st\":1}").ok());
    EXPECT_TRUE(store().clearDataInTable(OLUaDB::kEventTable, "s1").ok());
    EXPECT_EQ(rows("__et"), 3);
    EXPECT_EQ(rows("__st"), 4);
    EXPECT_EQ(linesOf(kDamagedStoreLine).size(), damageBefore);
    const auto dropped = linesOf(kForeignObjectsLine);
    EXPECT_EQ(dropped.size(), droppedBefore + (c.dropped ? 1 : 0));
    if (c.dropped && dropped.size() > droppedBefore) {
      EXPECT_EQ(dropped.back(), nlohmann::json::array({"ua.db", c.dropped}));
    }
  }
}

// Damage that only the open's check finds (a file cut in the middle of a page), or that a later
// statement meets, replaces the store as at open, with a line.
TEST_F(OLUaDBDamageTest, DamageFoundByTheOpensCheckOrALaterStatementReplacesTheStore) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"a page cut short",
       [this] {
         store().closeDB();
         olcommon::testing::cutLastPageInHalf(file());
         relaunch();
       }},
      {"a file cut to its first bytes",
       [this] {
         store().closeDB();
         std::filesystem::resize_file(file(), 50);
         relaunch();
       }},
      {"an index entry without its row",
       [] {
         for (const std::string& sql : olcommon::testing::indexThatLosesItsRows("__et", "__t", "__ve")) {
           ASSERT_TRUE(store().runSql(sql).ok()) << sql;
         }
         EXPECT_FALSE(store().clearDataInTable(OLUaDB::kEventTable, "s1").ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file().string() + suffix);
    for (int i = 0; i < 20; ++i) fillEveryTable();
    const std::size_t linesBefore = logManager_.lines().size();
    c.damage();
    EXPECT_THAT(store().loadEtTableWithVersion(version(), "").value(), IsEmpty());
    fillEveryTable();
    EXPECT_EQ(store().loadEtTableWithVersion(version(), "").value().size(), 3u) << "a healthy store";
    const auto lines = logManager_.lines();
    std::vector<std::string> errorLines;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
      if (lines[i].flag == olcommon::kLogFlagError) errorLines.push_back(lines[i].format);
    }
    ASSERT_THAT(errorLines, ElementsAre(kDamagedStoreLine)) << "one damage, one line";
    EXPECT_EQ(linesOf(kDamagedStoreLine).back()[0], "ua.db");
  }
}

// The device tool's report: a damaged row is named, not shown; a FIFO, which would hold SQLite's
// open for ever, is reported at once; a store of another shape is named so.
TEST_F(OLUaDBDamageTest, TheStoresReportNamesDamageAndNeverWaits) {
  fillEveryTable();
  ASSERT_TRUE(store().runSql("UPDATE __et SET __i = CAST(x'ff' AS TEXT) WHERE id = (SELECT min(id) FROM __et)").ok());
  const std::string report = analyticsInventory(*device_);
  EXPECT_THAT(report, ::testing::StartsWith("ua.db: 3 sessions, 2 events, 3 errors\n"));
  EXPECT_THAT(report, ::testing::HasSubstr("damaged row 1 of __et: __i is not UTF-8 text\n"));
  store().closeDB();
  for (const char* suffix : {"-wal", ""}) {
    SCOPED_TRACE(suffix);
    const std::string fifo = file().string() + suffix;
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(analyticsInventory(*device_), "ua.db: unreadable (ua.db" + std::string(suffix) + " is not a regular file)\n");
    std::filesystem::remove(fifo);
  }
  olcommon::testing::writeForeignStore(file(), "CREATE TABLE __et(a)");
  EXPECT_EQ(analyticsInventory(*device_), "ua.db: unreadable (it has no table __er)\n");
}

}  // namespace
}  // namespace olanalytics
