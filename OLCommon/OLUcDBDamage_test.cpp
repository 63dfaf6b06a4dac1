// Damage in "uc.db" never stops the replay for good: a damaged row is removed and the rows after
// it come back, a file of another shape or one whose damage shows after the open is replaced.
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/testing/DamagedStoreFiles.h"
#include "OLCommon/testing/UcDBTest.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using internal::kDamagedRowsLine;
using testing::OLUcDBTest;
constexpr const char* kCacheTable = "__ct";

// One row that cannot be replayed (bad bytes, another type, a column that does not decrypt to
// text) is removed with a line naming its table; the rows after it still come back, once each.
TEST_F(OLUcDBTest, ADamagedRowIsRemovedAndTheRowsAfterItStillComeBack) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const auto sealed = [](const std::string& text) { return store().AESEncryptData(text).value(); };
  const std::vector<Case> cases = {
      {"a type that is not UTF-8",
       [] { ASSERT_TRUE(store().runSql("UPDATE __ct SET __t = CAST(x'ff' AS TEXT) WHERE id = (SELECT min(id) FROM __ct)")); }},
      {"a path that is a blob", [] { ASSERT_TRUE(store().runSql("UPDATE __ct SET __x = x'00ff' WHERE id = (SELECT min(id) FROM __ct)")); }},
      {"content that does not decrypt",
       [] { ASSERT_TRUE(store().runSql("UPDATE __ct SET __c = 'bm90IGEgY2lwaGVydGV4dA==' WHERE id = (SELECT min(id) FROM __ct)")); }},
      {"a header that is not UTF-8",
       [&] { ASSERT_TRUE(store().runSql("UPDATE __ct SET __h = ? WHERE id = (SELECT min(id) FROM __ct)", {sealed("\xff")})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t linesBefore = logManager_.linesWithFormat(kDamagedRowsLine).size();
    ASSERT_TRUE(insert("{\"n\":1}"));
    tick();
    ASSERT_TRUE(insert("{\"n\":2}"));
    ASSERT_TRUE(insert("{\"n\":3}"));
    c.damage();
    EXPECT_THAT(drainContexts(), ElementsAre("{\"n\":2}", "{\"n\":3}"));
    EXPECT_EQ(store().rowCountInTable(kCacheTable), 0);
    const auto lines = logManager_.linesWithFormat(kDamagedRowsLine);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back().arguments[1], "__ct");
    EXPECT_EQ(lines.back().arguments[2], "uc.db");
  }
}

// A valid SQLite file whose table lacks the columns the store makes is damage: replaced at the
// next open, with a line, and rows are kept again.
TEST_F(OLUcDBTest, AStoreOfAnotherShapeIsReplaced) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  for (const char* shape : {"CREATE TABLE __ct(a)", "CREATE TABLE __ct(id INTEGER, __c TEXT, PRIMARY KEY (id))",
                            "CREATE TABLE __ct(id TEXT, __c TEXT, __h TEXT, __t TEXT, __s BIGINT, __x TEXT, __y TEXT, "
                            "__z TEXT, PRIMARY KEY (id))",
                            "CREATE VIEW __ct AS SELECT 1 AS a",
                            // A column more than its own, which its inserts cannot leave out.
                            "CREATE TABLE __ct (id INTEGER, __c TEXT, __h TEXT, __t TEXT, __s BIGINT, __x TEXT, __y TEXT, "
                            "__z TEXT, __n TEXT NOT NULL, PRIMARY KEY (id))"}) {
    SCOPED_TRACE(shape);
    store().closeDB();
    testing::writeForeignStore(file, shape);
    relaunch();
    const std::size_t linesBefore = damageLines().size();
    ASSERT_TRUE(insert("after"));
    EXPECT_THAT(drainContexts(), ElementsAre("after"));
    ASSERT_EQ(damageLines().size(), linesBefore + 1);
    EXPECT_EQ(damageLines().back()[0], "uc.db");
  }
}

// A store a newer build or another program has changed keeps its rows: more columns after the
// store's own, which its inserts may leave out, are no damage; triggers and views it does not make
// are dropped with one line. Waiting rows replay and are cleared, new ones are kept.
TEST_F(OLUcDBTest, ANewerBuildsColumnsOrForeignTriggersLeaveTheRowsInUse) {
  struct Case {
    const char* change;
    const char* dropped;
  };
  const std::vector<Case> cases = {
      {"ALTER TABLE __ct ADD COLUMN __n TEXT", nullptr},
      {"ALTER TABLE __ct ADD COLUMN __n INTEGER NOT NULL DEFAULT 0", nullptr},
      {"CREATE TRIGGER keep_rows BEFORE DELETE ON __ct BEGIN SELECT RAISE(ABORT, 'x'); END", "trigger keep_rows"},
      {"CREATE TRIGGER no_rows BEFORE INSERT ON __ct BEGIN SELECT RAISE(ABORT, 'x'); END", "trigger no_rows"},
      {"CREATE VIEW rows AS SELECT * FROM __ct", "view rows"},
      {"CREATE VIEW rows AS SELECT * FROM __ct; "
       "CREATE TRIGGER into_rows INSTEAD OF INSERT ON rows BEGIN SELECT RAISE(ABORT, 'x'); END",
       "trigger into_rows, view rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(insert("{\"n\":1}"));
    tick();
    ASSERT_TRUE(insert("{\"n\":2}"));
    store().closeDB();
    testing::changeClosedStore(OLFileUtility::ucDBFilePath(), c.change);
    relaunch();
    const std::size_t damageBefore = damageLines().size();
    const std::size_t droppedBefore = logManager_.linesWithFormat(internal::kForeignObjectsLine).size();
    EXPECT_THAT(drainContexts(), ElementsAre("{\"n\":1}", "{\"n\":2}"));
    EXPECT_TRUE(insert("{\"n\":3}"));
    EXPECT_THAT(drainContexts(), ElementsAre("{\"n\":3}"));
    EXPECT_EQ(damageLines().size(), damageBefore);
    const auto dropped = logManager_.linesWithFormat(internal::kForeignObjectsLine);
    EXPECT_EQ(dropped.size(), droppedBefore + (c.dropped ? 1 : 0));
    if (c.dropped && dropped.size() > droppedBefore) {
      EXPECT_EQ(dropped.back().arguments, nlohmann::json::array({"uc.db", c.dropped}));
    }
    store().closeDB();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(OLFileUtility::ucDBFilePath().string() + suffix);
  }
}

// Damage a statement meets after the open, or that only the open's check finds (a file cut in the
// middle of a page), replaces the store as at open.
TEST_F(OLUcDBTest, DamageFoundAfterOpenOrByTheOpensCheckReplacesTheStore) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"a page cut short",
       [&] {
         store().closeDB();
         testing::cutLastPageInHalf(file);
         relaunch();
       }},
      {"an index entry without its row",
       [&] {
         store().closeDB();
         std::string statements;
         for (const std::string& sql : testing::indexThatLosesItsRows("__ct", "__t", "__y")) statements += sql + ";";
         testing::changeClosedStore(file, statements);
         EXPECT_FALSE(store().runSql("DELETE FROM __ct WHERE __t = 'a'"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(insert(std::string(300, 'x'), i % 2 ? "a" : "b"));
    const std::size_t linesBefore = damageLines().size();
    c.damage();
    (void)store().rowCountInTable(kCacheTable);
    ASSERT_TRUE(insert("in a healthy store"));
    EXPECT_THAT(drainContexts(), ElementsAre("in a healthy store"));
    ASSERT_EQ(damageLines().size(), linesBefore + 1);
    EXPECT_EQ(damageLines().back()[0], "uc.db");
  }
}

}  // namespace
}  // namespace olcommon
