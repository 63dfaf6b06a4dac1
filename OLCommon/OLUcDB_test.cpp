/*
 * Drives the upload cache through its public calls on real files: row order and text, refused
 * table names, raw statements, key changes, and the replacement of a file that cannot serve. Rows
 * go in through the fixture's insert() and come back through loadEtTable() or drainContexts(),
 * while failures are judged by both the answer and the lines in logManager_. The store opens on
 * first use, so a test that prepares a bad file or another key does it before touching store(), or
 * after relaunch() when the store was already in use.
 */
#include "OLCommon/OLUcDB.h"

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/testing/TemporaryDirectory.h"

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/testing/UcDBTest.h"
#include "platform/foundation/Files.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using internal::kDamagedRowsLine;
using internal::kDamagedStoreLine;
using internal::kOpenFailureLine;

using testing::OLUcDBTest;
constexpr const char* kTable = "__ct";


TEST_F(OLUcDBTest, RowsComeBackOldestFirstThenByIdDecryptedWithTheirTexts) {
  ASSERT_TRUE(insert("first"));
  tick();
  ASSERT_TRUE(insert("second"));
  // No tick() separates this row from the one before, so when both carry the same millisecond the
  // id decides their order.
  ASSERT_TRUE(insert("third, same millisecond"));
  std::optional<OLUcDB::CachedRow> oldest = store().loadEtTable(kTable);
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->context, "first");
  EXPECT_EQ(oldest->header, "{\"h\":1}");
  EXPECT_EQ(oldest->type, "a");
  EXPECT_EQ(oldest->version, "7.2.5");
  // Still three, because loadEtTable() reads the oldest row without removing it; a caller must
  // clear that id to reach the next one.
  EXPECT_EQ(store().rowCountInTable(kTable), 3);
  EXPECT_THAT(drainContexts(), ElementsAre("first", "second", "third, same millisecond"));
}

TEST_F(OLUcDBTest, QuotesPercentSignsAndLineBreaksAreStoredIntact) {
  const std::string odd = "it's 100%' OR '1'='1\n\"; DROP TABLE __ct; --";
  ASSERT_TRUE(insert(odd, odd, "/path/with 'quote'/%s%n\n"));
  std::optional<OLUcDB::CachedRow> row = store().loadEtTable(kTable);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->context, odd);
  EXPECT_EQ(row->type, odd);
  EXPECT_EQ(row->path, "/path/with 'quote'/%s%n\n");
  // Pasted into the SQL, this id would make a condition true for every row. It must match nothing,
  // answer false and leave the row in place.
  EXPECT_FALSE(store().clearDataInTable(kTable, "1' OR '1'='1"));
  EXPECT_EQ(store().rowCountInTable(kTable), 1);
  EXPECT_FALSE(store().existColumnName("__s", "__ct'); DROP TABLE __ct; --"));
  EXPECT_TRUE(store().existColumnName("__s", kTable));
  EXPECT_EQ(store().rowCountInTable(kTable), 1);
}

TEST_F(OLUcDBTest, ClearingByIdTakesOneRowAndAnEmptyIdTakesThemAll) {
  ASSERT_TRUE(insert("a"));
  ASSERT_TRUE(insert("b"));
  ASSERT_TRUE(insert("c"));
  const std::string oldest = store().loadEtTable(kTable)->id;
  ASSERT_TRUE(store().clearDataInTable(kTable, oldest));
  EXPECT_EQ(store().rowCountInTable(kTable), 2);
  // An empty id means the whole table, so a caller must be sure it holds an id before clearing a
  // single row.
  ASSERT_TRUE(store().clearDataInTable(kTable, ""));
  EXPECT_EQ(store().rowCountInTable(kTable), 0);
  EXPECT_FALSE(store().loadEtTable(kTable));
}

TEST_F(OLUcDBTest, OnlyTheCacheTableIsServed) {
  EXPECT_TRUE(store().verifyCTTableWithName(kTable));
  EXPECT_FALSE(store().verifyCTTableWithName("__et"));
  EXPECT_FALSE(store().insertToTable("__et", "x", "y", "a", "", "7.2.5"));
  EXPECT_FALSE(store().loadEtTable("__ct WHERE 1"));
  // This table exists in every SQLite file and lists at least "__ct" here, so 0 shows that the
  // name was refused, not that the table was empty.
  EXPECT_EQ(store().rowCountInTable("sqlite_master"), 0);
  EXPECT_EQ(logManager_.linesWithFormat("analytics_init_error13").size(), 1u);
}

TEST_F(OLUcDBTest, EitherTableCheckMakesTheCacheTableAgainAndRefusesOtherNames) {
  for (bool (OLUcDB::*verify)(const std::string&) : {&OLUcDB::verifyCTTableWithName, &OLUcDB::verifySCTTableWithName}) {
    // The drop in the second pass also takes the row inserted in the first, which is why one row
    // is left after the loop.
    ASSERT_TRUE(store().runSql("DROP TABLE __ct"));
    EXPECT_TRUE((store().*verify)(kTable));
    EXPECT_TRUE(insert("in the table made again"));
    EXPECT_FALSE((store().*verify)("__et"));
  }
  EXPECT_EQ(store().rowCountInTable(kTable), 1);
  // A name SQLite already has for something else.
  ASSERT_TRUE(store().runSql("DROP TABLE __ct"));
  ASSERT_TRUE(store().runSql("CREATE TABLE other (a)"));
  // Tables and indexes share one set of names in SQLite, so this index blocks the table and even
  // the permitted name must answer false.
  ASSERT_TRUE(store().runSql("CREATE INDEX __ct ON other (a)"));
  EXPECT_FALSE(store().verifySCTTableWithName(kTable));
  // Three lines: one for "__et" in each of the two passes, and one for the name held by the index.
  EXPECT_EQ(logManager_.linesWithFormat("analytics_init_error10").size(), 3u);
}

TEST_F(OLUcDBTest, RunSqlRunsOneStatementWithItsValuesBound) {
  ASSERT_TRUE(insert("a row", "a"));
  ASSERT_TRUE(insert("b row", "b"));
  const std::string path = "it's '/x'; DROP TABLE __ct; --";
  ASSERT_TRUE(store().runSql("UPDATE __ct SET __x = ? WHERE __t = ?", {path, std::string("a")}));
  EXPECT_EQ(store().loadEtTable(kTable)->path, path);
  // CachedRow carries the id as decimal text; it is turned back into a number to be bound as the
  // integer kind of SqlValue.
  const std::int64_t oldest = std::stoll(store().loadEtTable(kTable)->id);
  ASSERT_TRUE(store().runSql("DELETE FROM __ct WHERE id = ?", {oldest}));
  EXPECT_THAT(drainContexts(), ElementsAre("b row"));
}

TEST_F(OLUcDBTest, RunSqlFailuresAreLoggedAndChangeNothing) {
  ASSERT_TRUE(insert("kept"));
  struct Case {
    const char* name;
    // The literals below become LibrarySql at compile time; text put together at run time would
    // not compile here.
    OLUcDB::LibrarySql sql;
    std::vector<OLUcDB::SqlValue> values;
    int code;
  };
  const Case cases[] = {
      {"not SQL", "DELET FROM __ct", {}, SQLITE_ERROR},
      {"two statements", "SELECT 1; DELETE FROM __ct", {}, SQLITE_ERROR},
      {"too few values", "DELETE FROM __ct WHERE __t = ? AND __y = ?", {std::string("a")}, SQLITE_RANGE},
      {"too many values", "DELETE FROM __ct WHERE __t = ?", {std::string("a"), std::string("b")}, SQLITE_RANGE},
      {"no such table", "DELETE FROM __et", {}, SQLITE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::Result<void> ran = store().runSql(c.sql, c.values);
    ASSERT_FALSE(ran);
    // SQLite may answer with an extended code whose low byte is the primary one, for example 779 &
    // 0xff = 11, SQLITE_CORRUPT. The mask keeps the comparison to the primary code.
    EXPECT_EQ(ran.error().code & 0xff, c.code) << ran.error().localizedDescription;
  }
  const auto failures = logManager_.linesWithFormat("analytics_init_error9");
  EXPECT_EQ(failures.size(), std::size(cases));
  for (const auto& line : failures) EXPECT_EQ(line.arguments.back(), "uc.db") << "names its store";
  // The kept row has the type "a", so the case with too many values would have deleted it had the
  // statement run with its first value.
  EXPECT_EQ(store().rowCountInTable(kTable), 1);
}

TEST_F(OLUcDBTest, RunSqlThatFindsTheFileDamagedStartsAnEmptyStore) {
  ASSERT_TRUE(insert("lost with the damage"));
  ASSERT_TRUE(store().runSql("PRAGMA writable_schema = ON"));
  ASSERT_TRUE(store().runSql("UPDATE sqlite_schema SET sql = 'CREATE TABLE __ct (' WHERE name = ?", {kTable}));
  // RESET ends schema writing and makes SQLite read the schema again. Without that, the connection
  // could go on with the good definition in memory and never meet the broken text.
  ASSERT_TRUE(store().runSql("PRAGMA writable_schema = RESET"));
  foundation::Result<void> ran = store().runSql("SELECT COUNT(*) FROM __ct");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().code & 0xff, SQLITE_CORRUPT);
  // The failed statement is not run again on the new store. As 0 is also the answer to an error,
  // the insert below is what proves the store works.
  EXPECT_EQ(store().rowCountInTable(kTable), 0);
  ASSERT_TRUE(insert("after the reset"));
  EXPECT_THAT(drainContexts(), ElementsAre("after the reset"));
}

TEST_F(OLUcDBTest, IsHasGivesTheTextOrTheEmptyTextForNull) {
  EXPECT_EQ(OLUcDB::isHas(nullptr), "");
  EXPECT_EQ(OLUcDB::isHas(""), "");
  EXPECT_EQ(OLUcDB::isHas("h\u00e9llo"), "h\u00e9llo");
}

TEST_F(OLUcDBTest, RowsSurviveARelaunch) {
  ASSERT_TRUE(insert("kept"));
  relaunch();
  EXPECT_THAT(drainContexts(), ElementsAre("kept"));
}

TEST_F(OLUcDBTest, AChangedDeviceKeyEmptiesTheTableAtTheNextOpen) {
  ASSERT_TRUE(insert("unreadable later"));
  relaunch();
  // Set after relaunch() and before the next use, because the stored key is compared only when a
  // connection opens.
  OLConfigureCache::setObject("another-device-value", "olDBKey");
  EXPECT_EQ(store().rowCountInTable(kTable), 0);
  ASSERT_TRUE(insert("new"));
  EXPECT_THAT(drainContexts(), ElementsAre("new"));
}

TEST_F(OLUcDBTest, WithoutKeyMaterialNothingIsStoredOrDecrypted) {
  ASSERT_TRUE(insert("stored with a key"));
  // The store is already open here, so no key check empties the table: the row stays until
  // loadEtTable() fails to decrypt it and removes it.
  OLConfigureCache::setObject("short", "olDBKey");
  EXPECT_FALSE(insert("refused"));
  EXPECT_EQ(store().rowCountInTable(kTable), 1);
  EXPECT_FALSE(store().AESEncryptData("x"));
  EXPECT_FALSE(store().loadEtTable(kTable)) << "a row no key reads is damage";
  EXPECT_EQ(store().rowCountInTable(kTable), 0);
}

TEST_F(OLUcDBTest, AFileThatIsNoDatabaseIsReplacedByAnEmptyStore) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  ASSERT_TRUE(foundation::writeFile(file, std::string(4096, 'x')));
  EXPECT_EQ(store().rowCountInTable(kTable), 0);
  ASSERT_TRUE(insert("after the reset"));
  EXPECT_EQ(OLUcDB::countRowsReadOnly(file).value(), 1);
}

TEST_F(OLUcDBTest, ADirectoryInPlaceOfTheFileIsReplacedWithItsJournalFiles) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  // Creating a folder inside the path makes it a folder with content, which a plain file removal
  // could not delete.
  ASSERT_TRUE(foundation::createDirectory(file / "not a file"));
  for (const char* journal : {"-wal", "-shm"}) ASSERT_TRUE(foundation::writeFile(file.string() + journal, "stale"));
  EXPECT_EQ(store().rowCountInTable(kTable), 0);
  EXPECT_THAT(damageLines(), ElementsAre(nlohmann::json::array({"uc.db", "uc.db is not a regular file"})));
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  // The new store is in WAL mode and may have made these files again, so their content is
  // compared, not their absence.
  for (const char* journal : {"-wal", "-shm"}) EXPECT_NE(foundation::readFile(file.string() + journal), "stale") << journal;
  ASSERT_TRUE(insert("in a fresh store"));
  EXPECT_THAT(drainContexts(), ElementsAre("in a fresh store"));
}

// A file that cannot be opened (its folder is missing) is kept and tried again at each use, with
// one line for the run of failures beside the fixed key "analytics_init_error6".
TEST_F(OLUcDBTest, AFailedOpenIsLoggedOnceAndTriedAgainAtTheNextUse) {
  const std::filesystem::path folder = device_.root() / "not yet";
  OLUcDB cache(folder / "uc.db");
  EXPECT_FALSE(cache.openDB());
  EXPECT_FALSE(cache.openDB());
  for (const char* format : {"analytics_init_error6", kOpenFailureLine}) {
    SCOPED_TRACE(format);
    const auto lines = logManager_.linesWithFormat(format);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].arguments[0], "uc.db");
  }
  ASSERT_TRUE(foundation::createDirectory(folder));
  EXPECT_TRUE(cache.openDB());
  // A missing folder is an open failure, not damage, so nothing is deleted and the same object
  // opens once the folder exists.
  EXPECT_TRUE(damageLines().empty());
}

// SQLite would refuse a linked journal at every open ("unable to open"): the store counts it as damage.
TEST_F(OLUcDBTest, ALinkBesideTheFileIsDamageThatReplacesTheStore) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  foundation::testing::TemporaryDirectory elsewhere;
  ASSERT_TRUE(foundation::writeFile(elsewhere / "theirs", "theirs"));
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(companion);
    ASSERT_TRUE(insert("before"));
    relaunch();
    // A link cannot be created over an existing name, so a journal file left by the store goes
    // first.
    std::filesystem::remove(file.string() + companion);
    std::filesystem::create_symlink(elsewhere / "theirs", file.string() + companion);
    ASSERT_TRUE(insert("after"));
    EXPECT_THAT(drainContexts(), ElementsAre("after"));
    EXPECT_FALSE(std::filesystem::is_symlink(file.string() + companion));
    // The link itself is deleted, not followed: the file it points to keeps its text.
    EXPECT_EQ(foundation::readFile(elsewhere / "theirs"), "theirs");
  }
}

TEST_F(OLUcDBTest, AReadOnlyCountChangesNothing) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  EXPECT_EQ(OLUcDB::countRowsReadOnly(file).value(), 0) << "no file yet";
  ASSERT_TRUE(insert("one"));
  ASSERT_TRUE(insert("two"));
  EXPECT_EQ(OLUcDB::countRowsReadOnly(file).value(), 2);
  ASSERT_TRUE(foundation::writeFile(OLFileUtility::ostrelDirectory() / "junk.db", "not a database"));
  // An unreadable file gives an error, unlike a missing one, which counts as 0.
  EXPECT_FALSE(OLUcDB::countRowsReadOnly(OLFileUtility::ostrelDirectory() / "junk.db").ok());
}

}  // namespace
}  // namespace olcommon
