// Damage in "OLPMessageDB.sqlite" never stops in-app messages for good: a damaged row is left out
// and removed, a file of another shape or one whose damage shows after the open is replaced.
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/testing/DamagedStoreFiles.h"
#include "OLCommon/testing/LibraryTest.h"

namespace notivo {
namespace {

using olcommon::internal::kDamagedRowsLine;
using olcommon::internal::kDamagedStoreLine;
using olcommon::internal::kForeignObjectsLine;

class MessageStoreDamageTest : public olcommon::testing::LibraryTest {
 protected:
  static OLPDBManager& db() { return OLPDBManager::shareDataBaseHandle(); }
  static std::filesystem::path file() { return OLPDBManager::defaultPath(); }
  static void open() {
    OLPMessageStore::open(OLPCacheTable::card);
    OLPMessageStore::open(OLPCacheTable::launch);
  }
  // Three launch messages, "m1" the newest, and their counters.
  static void fill() {
    for (const auto& [id, created] : {std::pair{"m3", "2026-01-01 08:00:01"}, std::pair{"m2", "2026-01-01 08:00:02"},
                                      std::pair{"m1", "2026-01-01 08:00:03"}}) {
      OLPMessageStore::insertLaunchMessage(id, created, "2099-01-01 00:00:00", 3, "{\"msg_id\":\"x\"}", "t", "b");
      OLPMessageStore::countStatistics(id, 0, OLPStatisticsColumn::num_display);
    }
  }
  // A new store at the next launch, filled.
  void startWithThreeMessages() {
    ASSERT_TRUE(db().closeDB());
    for (const char* suffix : {"", "-journal"}) std::filesystem::remove(file().string() + suffix);
    relaunch();
    open();
    fill();
  }
  static std::vector<std::string> ids(const std::vector<OLPRow>& rows) {
    std::vector<std::string> found;
    for (const OLPRow& row : rows) found.push_back(row.at(0));
    return found;
  }
};

// The newest message's row damaged: it is left out and removed with a line naming its table, and
// the next newest is the one found; lookups by id find every other row.
TEST_F(MessageStoreDamageTest, ADamagedRowIsLeftOutAndRemovedAndTheOthersAreFound) {
  struct Case {
    std::string name;
    const char* table;
    const char* set;
  };
  const std::vector<Case> cases = {
      {"an id that is not UTF-8", kOLPLaunchCacheTable, "msg_id = CAST(x'6d31ff' AS TEXT)"},
      {"content that is no JSON", kOLPLaunchCacheTable, "content = '{\"msg_id\":'"},
      {"content that is a blob", kOLPLaunchCacheTable, "content = x'7b7d'"},
      {"a display count that is text", kOLPLaunchCacheTable, "displaytimes = 'many'"},
      {"a counter that is a blob", kOLPStatisticsTable, "num_display = x'01'"},
      {"a display count that is NULL", kOLPLaunchCacheTable, "displaytimes = NULL"},
      {"a state that is no state", kOLPLaunchCacheTable, "state = 'zzz'"},
      {"a creation time that is no date", kOLPLaunchCacheTable, "createtime = '9999'"},
      {"content longer than any message", kOLPLaunchCacheTable, "content = '\"' || hex(zeroblob(600000)) || '\"'"},
      {"a counter that is NULL", kOLPStatisticsTable, "num_display = NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startWithThreeMessages();
    ASSERT_TRUE(db().updateSQL(std::string("update ") + c.table + " set " + c.set + " where msg_id = 'm1'").ok());
    const std::size_t linesBefore = linesOf(kDamagedRowsLine).size();
    if (c.table == std::string_view(kOLPLaunchCacheTable)) {
      EXPECT_EQ(db().selectNewlyWithTableName(kOLPLaunchCacheTable).at(0), "m2");
    } else {
      EXPECT_FALSE(db().claimStatisticsRow("m1"));
    }
    EXPECT_THAT(ids(db().selectAllWithTableName(c.table)), ::testing::UnorderedElementsAre("m2", "m3"));
    EXPECT_EQ(db().selectObjectWithTableName(c.table, "m3").at(0), "m3");
    const auto lines = linesOf(kDamagedRowsLine);
    ASSERT_EQ(lines.size(), linesBefore + 1) << "one line, and the row is gone";
    EXPECT_EQ(lines.back()[1], c.table);
    EXPECT_EQ(lines.back()[2], kOLPMessageDBName);
  }
}

// A valid SQLite file whose tables lack the store's columns is damage: replaced at the open, with
// a line, and messages are kept and found again.
TEST_F(MessageStoreDamageTest, AStoreOfAnotherShapeIsReplaced) {
  for (const char* shape : {"CREATE TABLE OLPLaunchCacheTable(a)", "CREATE TABLE OLPCardCacheTable(a)",
                            "CREATE TABLE OLPStatisticsTable(a)",
                            "CREATE TABLE OLPStatisticsTable(msg_id text,msg_type integer,num_display integer,"
                            "num_open_full integer,num_open_top integer,num_open_bottom integer,num_close integer,"
                            "num_duration integer,num_custom integer,flag integer)",
                            // A column more than its own, which its inserts cannot leave out.
                            "CREATE TABLE OLPLaunchCacheTable(msg_id text PRIMARY KEY, createtime text,expire_time "
                            "text,displaytimes integer,displaytime text,content text,state text,topimageurl "
                            "text,bottomimageurl text,priority integer NOT NULL)"}) {
    SCOPED_TRACE(shape);
    ASSERT_TRUE(db().closeDB());
    olcommon::testing::writeForeignStore(file(), shape);
    relaunch();
    const std::size_t linesBefore = linesOf(kDamagedStoreLine).size();
    open();
    fill();
    EXPECT_EQ(db().selectNewlyWithTableName(kOLPLaunchCacheTable).at(0), "m1");
    EXPECT_EQ(db().selectObjectWithTableName(kOLPStatisticsTable, "m1").at(2), "1");
    OLPMessageStore::insertCardMessage("c1", "home", "2026-01-01 08:00:00", "2099-01-01 00:00:00", 1, "{}", "u");
    EXPECT_EQ(db().selectLabelsWithTableName(kOLPCardCacheTable, "home").at(0), "c1");
    ASSERT_EQ(linesOf(kDamagedStoreLine).size(), linesBefore + 1);
    EXPECT_EQ(linesOf(kDamagedStoreLine).back()[0], kOLPMessageDBName);
  }
}

// A store a newer build or another program has changed keeps its messages: more columns after the
// store's own, which its inserts may leave out, are no damage; triggers and views it does not make
// are dropped with one line. The cached launch message is found, new ones kept, expired ones deleted.
TEST_F(MessageStoreDamageTest, ANewerBuildsColumnsOrForeignTriggersLeaveTheMessagesInUse) {
  struct Case {
    const char* change;
    const char* dropped;
  };
  const std::vector<Case> cases = {
      {"ALTER TABLE OLPLaunchCacheTable ADD COLUMN priority integer; "
       "ALTER TABLE OLPCardCacheTable ADD COLUMN priority integer; "
       "ALTER TABLE OLPStatisticsTable ADD COLUMN priority integer",
       nullptr},
      {"ALTER TABLE OLPLaunchCacheTable ADD COLUMN priority integer NOT NULL DEFAULT 0", nullptr},
      {"CREATE TRIGGER keep BEFORE DELETE ON OLPLaunchCacheTable BEGIN SELECT RAISE(ABORT, 'x'); END", "trigger keep"},
      {"CREATE TRIGGER refuse BEFORE INSERT ON OLPCardCacheTable BEGIN SELECT RAISE(ABORT, 'x'); END",
       "trigger refuse"},
      {"CREATE VIEW launches AS SELECT * FROM OLPLaunchCacheTable", "view launches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    startWithThreeMessages();
    ASSERT_TRUE(db().closeDB());
    olcommon::testing::changeClosedStore(file(), c.change);
    relaunch();
    const std::size_t damageBefore = linesOf(kDamagedStoreLine).size();
    const std::size_t droppedBefore = linesOf(kForeignObjectsLine).size();
    open();
    EXPECT_EQ(db().selectNewlyWithTableName(kOLPLaunchCacheTable).at(0), "m1");
    EXPECT_EQ(db().selectObjectWithTableName(kOLPStatisticsTable, "m3").at(2), "1");
    OLPMessageStore::insertLaunchMessage("m0", "2026-01-01 08:00:04", "2026-06-01 00:00:00", 3, "{}", "t", "b");
    OLPMessageStore::insertCardMessage("c1", "home", "2026-01-01 08:00:00", "2099-01-01 00:00:00", 1, "{}", "u");
    EXPECT_EQ(db().selectNewlyWithTableName(kOLPLaunchCacheTable).at(0), "m0");
    EXPECT_EQ(db().selectLabelsWithTableName(kOLPCardCacheTable, "home").at(0), "c1");
    OLPMessageStore::deleteExpired(OLPCacheTable::launch, "2027-01-01 00:00:00");
    EXPECT_EQ(db().selectAllWithTableName(kOLPLaunchCacheTable).size(), 3u);
    EXPECT_EQ(linesOf(kDamagedStoreLine).size(), damageBefore);
    const auto dropped = linesOf(kForeignObjectsLine);
    EXPECT_EQ(dropped.size(), droppedBefore + (c.dropped ? 1 : 0));
    if (c.dropped && dropped.size() > droppedBefore) {
      EXPECT_EQ(dropped.back(), nlohmann::json::array({kOLPMessageDBName, c.dropped}));
    }
  }
}

// A store cut in the middle of a page opens, but its index has lost rows that no statement
// reports: the open's check finds it. Damage a later statement meets replaces the store too.
TEST_F(MessageStoreDamageTest, DamageFoundByTheOpensCheckOrALaterStatementReplacesTheStore) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"a page cut short",
       [this] {
         ASSERT_TRUE(db().closeDB());
         olcommon::testing::cutLastPageInHalf(file());
         relaunch();
         open();
       }},
      {"an index entry without its row",
       [] {
         for (const std::string& sql :
              olcommon::testing::indexThatLosesItsRows(kOLPLaunchCacheTable, "state", "topimageurl")) {
           ASSERT_TRUE(db().updateSQL(sql).ok()) << sql;
         }
         OLPMessageStore::deleteExpired(OLPCacheTable::launch, "2100-01-01 00:00:00");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startWithThreeMessages();
    const std::size_t linesBefore = linesOf(kDamagedStoreLine).size();
    c.damage();
    fill();
    EXPECT_EQ(db().selectObjectWithTableName(kOLPLaunchCacheTable, "m1").at(0), "m1") << "a healthy store";
    EXPECT_EQ(db().selectAllWithTableName(kOLPLaunchCacheTable).size(), 3u);
    ASSERT_EQ(linesOf(kDamagedStoreLine).size(), linesBefore + 1);
    EXPECT_EQ(linesOf(kDamagedStoreLine).back()[0], kOLPMessageDBName);
  }
}

}  // namespace
}  // namespace notivo
