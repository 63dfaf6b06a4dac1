/*
 * Runs the analytics store against real SQLite files and checks its schema, round trips of values,
 * session handling, key changes and recovery from failed opens and damage. Most calls go through
 * the shared instance, which opens its file on first use and again after closeDB or relaunch. A
 * separate raw connection inspects the schema or plants older content, and captured log lines tell
 * a replaced store from one that merely failed to open. Tests that swap or spoil the file do so
 * before first use or after closeDB or relaunch, so that the next call has to open what they left.
 */
#include "OLAnalytics/Core/OLUaDB.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using olcommon::internal::kDamagedRowsLine;
using olcommon::internal::kDamagedStoreLine;
using olcommon::internal::kOpenFailureLine;


// A connection of the test's own to a store file, for what the store does not show.
class RawDatabase {
 public:
  // sqlite3_open creates a missing file but not its folder. A test that inspects the store must
  // therefore make the store create its file first.
  explicit RawDatabase(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
  ~RawDatabase() { sqlite3_close_v2(db_); }
  // ASSERT_EQ returns from this helper only; the calling test is marked as failed but goes on.
  void run(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  // Returns the first column of each row, with NULL read as "". If the statement does not compile,
  // `statement` stays null, stepping it yields no row and the result is empty.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // The text belongs to SQLite and lasts only until the next step, so it is copied into
      // `values` at once. The copy ends at the first NUL byte.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      values.emplace_back(text ? text : "");
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  sqlite3* db_ = nullptr;
};

class OLUaDBTest : public testing::AnalyticsTest {
 protected:
  static std::filesystem::path file() { return olcommon::OLFileUtility::uaDBFilePath(); }
  static OLUaDB& store() { return OLUaDB::sharedInstance(); }
  static std::vector<std::string> columnsOf(const std::string& table) {
    return RawDatabase(file()).column("SELECT name FROM pragma_table_info('" + table + "')");
  }
  // Also serves as the cheapest way to make the store open its file, which is why some tests begin
  // with it.
  static std::int64_t rows(const char* table) { return store().rowCountInTable(table).value(); }
  static std::string version() { return testing::kTestAppVersion; }
  // The arguments of each line saying that a damaged store was replaced.
  std::vector<nlohmann::json> damageLines() {
    std::vector<nlohmann::json> lines;
    for (const auto& line : logManager_.linesWithFormat(kDamagedStoreLine)) lines.push_back(line.arguments);
    return lines;
  }
  // One row in each table, under session "s1".
  static void fillEveryTable() {
    // The start has to come before the end, because an end for a session without a row adds none.
    ASSERT_TRUE(store().insertSessionToSdTable("s1", "1000").ok());
    ASSERT_TRUE(store().insertSessionEndToSdTable("s1", "2000", {}).ok());
    ASSERT_TRUE(store().insertSessionToStTable("s1", "1000", "{}").ok());
    // Despite its name this call writes to the event table; insertErrorToErTable fills the error
    // table.
    ASSERT_TRUE(store().insertEventToErTable("s1", "tap", "{\"id\":\"tap\"}", "ekv").ok());
    ASSERT_TRUE(store().insertErrorToErTable("s1", "{\"crash\":1}").ok());
  }
};

TEST_F(OLUaDBTest, ANewFileHasTheFourTablesWithTheirColumnsInPlace) {
  // Makes the store create its file; otherwise the raw connection below would create an empty one.
  ASSERT_EQ(rows(OLUaDB::kEventTable), 0);
  // WAL mode is recorded in the database file, so a second connection can see it.
  EXPECT_EQ(RawDatabase(file()).column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // sqlite_master keeps the text of the statement, so this also pins types and the key, which the
  // column names below do not show.
  EXPECT_EQ(RawDatabase(file()).column("SELECT sql FROM sqlite_master WHERE name = '__et'"),
            std::vector<std::string>{"CREATE TABLE __et (id INTEGER, __i TEXT, __e TEXT, __s TEXT, __t TEXT, "
                                     "__ve TEXT, __sve TEXT, PRIMARY KEY (id))"});
  EXPECT_THAT(columnsOf("__sd"), ElementsAre("id", "__ii", "__a", "__b", "__c", "__d", "__e", "__f", "__g", "__ve",
                                             "__sve", "__h", "__sp", "__pp", "__rt"));
  EXPECT_THAT(columnsOf("__st"), ElementsAre("id", "__ii", "__a", "__b", "__c", "__d", "__e", "__f", "__g", "__ve",
                                             "__sve", "__h"));
  EXPECT_THAT(columnsOf("__et"), ElementsAre("id", "__i", "__e", "__s", "__t", "__ve", "__sve"));
  EXPECT_THAT(columnsOf("__er"), ElementsAre("id", "__i", "__a", "__t", "__ve", "__sve"));
}

TEST_F(OLUaDBTest, AnOlderFileGainsItsMissingColumnsInOrderAndKeepsItsRows) {
  ASSERT_EQ(rows(OLUaDB::kEventTable), 0);  // an installation with its store key
  // The store must let go of the file first: an open connection would keep using the removed one.
  store().closeDB();
  std::filesystem::remove(file());
  {
    std::filesystem::create_directories(file().parent_path());
    RawDatabase old(file());
    // This __sd ends at __ve and lacks five later columns, the __et lacks __ve and __sve, and __st
    // and __er do not exist at all.
    old.run("CREATE TABLE __sd (id INTEGER, __ii TEXT, __a TEXT, __b TEXT, __c TEXT, __d TEXT, __e TEXT, __f TEXT, "
            "__g TEXT, __ve TEXT, PRIMARY KEY (id))");
    old.run("CREATE TABLE __et (id INTEGER, __i TEXT, __e TEXT, __s TEXT, __t TEXT, PRIMARY KEY (id))");
    // __f is set, so the row counts as a closed session and the versioned read below can find it.
    old.run("INSERT INTO __sd (__ii, __e, __f, __ve) VALUES ('old', '1', '2', '3.1.0')");
  }
  // The first call after the swap opens the old file and brings it up to date. It also moves the
  // end of the already closed session from 2 to 5.
  ASSERT_TRUE(store().insertSessionEndToSdTable("old", "5", {std::string("{\"a\":1}"), std::nullopt, "{\"is_state\":0}"}).ok());
  EXPECT_THAT(columnsOf("__sd"), ElementsAre("id", "__ii", "__a", "__b", "__c", "__d", "__e", "__f", "__g", "__ve",
                                             "__sve", "__h", "__sp", "__pp", "__rt"));
  EXPECT_THAT(columnsOf("__et"), ElementsAre("id", "__i", "__e", "__s", "__t", "__ve", "__sve"));
  // The overload with an id is the one that asks for the property columns sp, pp and rt.
  const StoreRows sessions = store().loadSdTableWithVersion("3.1.0", "old").value();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["start_time"], "1");
  EXPECT_EQ(sessions[0]["end_time"], "5");
  EXPECT_EQ(sessions[0]["sp"], "{\"a\":1}");
  // The list passed as nullopt reads back as an empty string, not as null.
  EXPECT_EQ(sessions[0]["pp"], "");
  EXPECT_EQ(sessions[0]["rt"], "{\"is_state\":0}");
}

TEST_F(OLUaDBTest, ValuesOfEveryKindComeBackExactly) {
  // Mixes quotes, SQL text, control characters and multibyte characters. The NUL is added as a
  // single char because a string built from a literal would stop at it; "end" after it shows
  // whether a value gets cut short.
  const std::string odd = std::string("it's; \"x\" ') DROP TABLE __et; --\n\t") + '\0' + "end 😀 页";
  const std::string oddJSON = nlohmann::json(odd).dump();  // what JSON columns hold
  ASSERT_TRUE(store().insertEventToErTable(odd, odd, oddJSON, odd).ok());
  ASSERT_TRUE(store().insertErrorToErTable(odd, oddJSON).ok());
  ASSERT_TRUE(store().insertPageToSdTable(odd, oddJSON).ok());
  ASSERT_TRUE(store().insertSessionToStTable(odd, odd, oddJSON).ok());
  // The odd text is the session id too, so finding the row shows that it was bound intact in the
  // insert and again in the WHERE clause.
  const StoreRows events = store().loadEtTable(odd).value();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["sessionId"], odd);
  EXPECT_EQ(events[0]["context"], oddJSON);
  EXPECT_EQ(events[0]["type"], odd);
  EXPECT_EQ(store().loadErTable(odd).value().at(0)["context"], oddJSON);
  EXPECT_EQ(store().loadPageTable(odd).value().at(0)["page"], oddJSON);
  EXPECT_EQ(store().loadStTableWithVersion(version(), odd).value().at(0)["property"], oddJSON);
  EXPECT_EQ(rows(OLUaDB::kEventTable), 1);
  // Table names cannot be bound, so anything but one of the four exact names must be refused
  // before a statement is built.
  EXPECT_FALSE(store().rowCountInTable("__et; DROP TABLE __et").ok());
  EXPECT_FALSE(store().clearDataInTable("__sd WHERE 1=1 OR ''=", "").ok());
}

TEST_F(OLUaDBTest, MaintenanceTakesPlainNamesOnly) {
  // Creates the table with its five base columns only; as the check below shows, __ve and __sve
  // are not among them.
  ASSERT_TRUE(store().verifyETTableWithName("__et_copy").ok());
  ASSERT_TRUE(store().alertColumnName("__x", "TEXT", "__et_copy").ok());
  EXPECT_THAT(columnsOf("__et_copy"), ElementsAre("id", "__i", "__e", "__s", "__t", "__x"));
  EXPECT_TRUE(store().existColumnName("__x", "__et_copy"));
  // The names carry extra SQL. The column list of __et further down shows that it was neither
  // dropped nor given a __y.
  EXPECT_FALSE(store().verifySDTableWithName("__sd (x); DROP TABLE __et; --").ok());
  EXPECT_FALSE(store().alertColumnName("__y TEXT; DROP TABLE __et", "TEXT", "__et").ok());
  EXPECT_FALSE(store().runSql("SELECT * FROM no_such_table").ok());
  EXPECT_THAT(columnsOf("__et"), ElementsAre("id", "__i", "__e", "__s", "__t", "__ve", "__sve"));
  EXPECT_EQ(OLUaDB::isHas(nullptr), "");
}

TEST_F(OLUaDBTest, SessionRowsOpenCloseAndGatherTheirLists) {
  ASSERT_TRUE(store().insertSessionToSdTable("s1", "1000").ok());
  ASSERT_TRUE(store().insertSessionToSdTable("s1", "1000").ok());
  // Counting by id includes open rows, so both starts show up here while loadSdTable returns none.
  EXPECT_EQ(store().rowSdCountInTable(OLUaDB::kSessionTable, "s1").value(), 2) << "an open row is not updated";
  EXPECT_THAT(store().loadSdTable("s1").value(), IsEmpty()) << "open rows are not read as sessions";
  EXPECT_EQ(store().loadPageTable("s1").value().size(), 2u);
  // Clearing with the session's own id spares its open rows. Both s1 rows remain, and the
  // loadSdIdTable check at the end relies on that.
  ASSERT_TRUE(store().clearSdDataInTable(OLUaDB::kSessionTable, "s1").ok());

  ASSERT_TRUE(store().insertAutoPageToSdTable("s2", "[2]").ok()) << "a list for a session without a row makes one";
  ASSERT_TRUE(store().insertSessionEndToSdTable("s2", "9000", {}).ok());
  // Passes the start time the closed row already has, so the update leaves it unchanged.
  ASSERT_TRUE(store().insertSessionToSdTable("s2", store().loadSdTable("s2").value().at(0)["start_time"]).ok());
  // An end for an unknown session must not create a row; otherwise two closed sessions would be
  // read next.
  ASSERT_TRUE(store().insertSessionEndToSdTable("none", "9000", {}).ok());
  const StoreRows closed = store().loadSdTable("").value();
  ASSERT_EQ(closed.size(), 1u) << "the start of a closed row is updated, not added";
  EXPECT_EQ(closed[0]["autopage"], "[2]");
  EXPECT_EQ(closed[0]["end_time"], "9000");
  // The id lookup does not ask for closed rows, so the open s1 row, inserted first, is found
  // before s2.
  EXPECT_EQ(store().loadSdIdTable().value(), std::optional<std::string>("s1"));
  EXPECT_TRUE(store().checkBeginSessionExist("s2", closed[0]["start_time"]).value());
}

TEST_F(OLUaDBTest, EventsOfAFlushAreWrittenTogether) {
  std::vector<EventRow> flush;
  // The number in each context gives the position in the flush, so events[9] holding 9 shows that
  // the rows come back in the order they were handed over.
  for (int i = 0; i < 10; ++i) flush.push_back({"s1", "e" + std::to_string(i), "{\"n\":" + std::to_string(i) + "}", "ekv"});
  ASSERT_TRUE(store().insertEventsToEtTable(flush).ok());
  const StoreRows events = store().loadEtTableWithVersion(version(), "s1").value();
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[9]["context"], "{\"n\":9}");
  EXPECT_EQ(events[9]["type"], "ekv");
  // Deletes by the same version and session as the read above, so all ten rows have to go.
  ASSERT_TRUE(store().clearDataInTableWithVersion(OLUaDB::kEventTable, version(), "s1").ok());
  EXPECT_EQ(rows(OLUaDB::kEventTable), 0);
}

TEST_F(OLUaDBTest, WithoutKeyMaterialNothingEncryptedIsStored) {
  ASSERT_EQ(rows(OLUaDB::kEventTable), 0);  // opened: the key check has stored the device value
  // With this device value getAESKey has no key to give, as the next line checks. It is set after
  // the store has opened, so it is the insert that meets the missing key and not the open.
  olcommon::OLConfigureCache::setObject("12345678", "olDBKey");
  EXPECT_FALSE(OLUaDB::getAESKey());
  foundation::Result<void> inserted = store().insertEventToErTable("s1", "tap", "{}", "ekv");
  ASSERT_FALSE(inserted.ok());
  EXPECT_EQ(inserted.error().domain, "OLUaDBErrorDomain");
  // Counting still works without a key, and the refused insert has left no row behind.
  EXPECT_EQ(rows(OLUaDB::kEventTable), 0);
  EXPECT_TRUE(store().insertSessionToSdTable("s1", "1").ok()) << "a session's start has nothing to encrypt";
}

TEST_F(OLUaDBTest, AChangedKeyClearsSessionsEventsAndErrorsButKeepsSessionStarts) {
  struct Case {
    const char* name;
    // What happens to the settings before the next launch.
    std::function<void()> change;
    // Expected for events, errors and sessions alike, since a key change clears all three. Session
    // starts are expected to stay at 1 in each case.
    std::int64_t eventsLeft;
  };
  const std::vector<Case> cases = {
      {"same key", [] {}, 1},
      {"another device value", [] { olcommon::OLConfigureCache::setObject("XYZXYZXYZXYZ", "olDBKey"); }, 0},
      {"check word renewed by uc.db under a new key",
       [] {
         // uc.db opened first: it found the key changed and stored the check word under the new one.
         olcommon::OLConfigureCache::setObject("abcdefghijkl", "olDBKey");
         // Has to follow the new device value, so that the cipher and the check word belong to the
         // new key.
         const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
         olcommon::OLConfigureCache::setObject(cipher->encrypt("ostrel+").value(), "olAESMsg");
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file after a relaunch gives each case a fresh store, so its counts do not
    // include rows of the case before.
    relaunch();
    std::filesystem::remove(file());
    fillEveryTable();
    relaunch();
    // The settings change between the relaunch and the first call, because the store looks at its
    // key when it opens. The count on the next line triggers that open.
    c.change();
    EXPECT_EQ(rows(OLUaDB::kEventTable), c.eventsLeft);
    EXPECT_EQ(rows(OLUaDB::kErrorTable), c.eventsLeft);
    EXPECT_EQ(rows(OLUaDB::kSessionTable), c.eventsLeft);
    EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 1);
  }
}

TEST_F(OLUaDBTest, AResetRemovesTheJournalFilesWithTheDatabase) {
  fillEveryTable();
  // Another reader keeps the write-ahead log alive, unmerged, as a second connection does.
  RawDatabase reader(file());
  // SQLite opens files lazily, so the reader is not attached to the log until it runs a query.
  // While it is attached, the store's close is not the last one, which would merge and delete the
  // log.
  ASSERT_EQ(reader.column("SELECT COUNT(*) FROM __et"), std::vector<std::string>{"1"});
  // Gives the inode number, or 0 when the path does not exist. A path alone would not do, since a
  // new log can appear under the old name.
  const auto identity = [](const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  };
  const ino_t oldLog = identity(file().string() + "-wal");
  const ino_t oldIndex = identity(file().string() + "-shm");
  // Makes sure there was a log to remove. The reader still holds the old files open, so the system
  // cannot give their inode numbers to new ones.
  ASSERT_NE(oldLog, 0u);
  store().resetDB();
  EXPECT_NE(identity(file().string() + "-wal"), oldLog) << "the old log would be replayed into the new file";
  EXPECT_NE(identity(file().string() + "-shm"), oldIndex);
  // A reset empties session starts as well, which a key change leaves in place.
  EXPECT_EQ(rows(OLUaDB::kSessionStartTable), 0);
  ASSERT_TRUE(store().insertEventToErTable("s2", "tap", "{}", "ekv").ok());
  EXPECT_EQ(rows(OLUaDB::kEventTable), 1);
}

TEST_F(OLUaDBTest, AFailedOpenKeepsTheFileAndTriesAgainOnNextUse) {
  fillEveryTable();
  // The local store below works on the same file, so the shared instance closes it first.
  OLUaDB::sharedInstance().closeDB();
  // The hook fails while the counter is above zero: the count and the insert below meet 2 and 1,
  // and the last count meets 0 and opens the file.
  int failures = 2;
  OLUaDB store(file(), [&](const std::filesystem::path&) -> foundation::Result<void> {
    if (failures-- > 0) return foundation::Error{"SQLiteErrorDomain", SQLITE_CANTOPEN, "open: too many open files"};
    return {};
  });
  foundation::Result<std::int64_t> first = store.rowCountInTable(OLUaDB::kEventTable);
  ASSERT_FALSE(first.ok());
  // The code from the failed open reaches the caller of an ordinary read.
  EXPECT_EQ(first.error().code, SQLITE_CANTOPEN);
  EXPECT_FALSE(store.insertErrorToErTable("s1", "more").ok());
  const auto failedOpens = logManager_.linesWithFormat(kOpenFailureLine);
  ASSERT_EQ(failedOpens.size(), 1u) << "one line for the two failures";
  EXPECT_EQ(failedOpens[0].arguments[0], "ua.db");
  const auto keyedLines = logManager_.linesWithFormat("analytics_init_error6");
  ASSERT_EQ(keyedLines.size(), 1u) << "beside the line that explains";
  EXPECT_EQ(keyedLines[0].arguments[0], "ua.db");
  EXPECT_TRUE(logManager_.linesWithFormat(kDamagedStoreLine).empty()) << "nothing was removed";
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(store.rowCountInTable(OLUaDB::kEventTable).value(), 1) << "unsent rows kept";
}

TEST_F(OLUaDBTest, AFileThatIsNoDatabaseOrIsDamagedIsReplaced) {
  std::filesystem::create_directories(file().parent_path());
  // Two pages' worth of plain text without SQLite's header, in place before the store first opens.
  std::ofstream(file(), std::ios::binary) << std::string(8192, 'x');
  ASSERT_TRUE(store().insertEventToErTable("s1", "tap", "{}", "ekv").ok()) << "replaced at open";
  EXPECT_EQ(rows(OLUaDB::kEventTable), 1);

  fillEveryTable();
  // Closing the last connection merges the log into the main file, so the bytes overwritten next
  // are the ones the store will read.
  store().closeDB();
  {
    // Every page after the schema's turns to junk: tables open, rows do not read.
    std::fstream damaged(file(), std::ios::binary | std::ios::in | std::ios::out);
    // The first 4096 bytes, with the header and schema, stay intact. Opening with both in and out
    // keeps the stream from truncating the file.
    damaged.seekp(4096);
    damaged << std::string(4 * 4096, '\xA5');
  }
  // The open's check finds the junk.
  EXPECT_THAT(store().loadEtTable("").value(), IsEmpty()) << "a new, empty file";
  // One line for the text file and one for the junk pages.
  EXPECT_EQ(damageLines().size(), 2u);
  ASSERT_TRUE(store().insertErrorToErTable("s1", "after").ok());
  EXPECT_EQ(rows(OLUaDB::kErrorTable), 1);
}

// SQLite refuses a link at every open and cannot use a pipe or a folder: each is damage that
// replaces the store's files, and the line names the file.
TEST_F(OLUaDBTest, ALinkPipeOrFolderInPlaceOfAStoreFileIsDamageThatReplacesTheStore) {
  // Lies outside the store's files and is rewritten for each case. Its unchanged content later
  // shows that replacing the store removes the link and does not write through it.
  const std::filesystem::path target = device_.root() / "elsewhere.db";
  struct Case {
    const char* name;
    // Appended to the database path: empty for the main file, "-wal" for the log and "-shm" for
    // its index.
    const char* suffix;
    std::function<void(const std::string& path)> make;
  };
  const std::vector<Case> cases = {
      {"a link", "", [&](const std::string& path) { std::filesystem::create_symlink(target, path); }},
      {"a pipe", "", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a folder", "", [](const std::string& path) { ASSERT_TRUE(foundation::createDirectory(path + "/inside")); }},
      {"a link as its log", "-wal", [&](const std::string& path) { std::filesystem::create_symlink(target, path); }},
      {"a folder as its index", "-shm", [](const std::string& path) { ASSERT_TRUE(foundation::createDirectory(path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillEveryTable();
    relaunch();
    ASSERT_TRUE(foundation::writeFile(target, "not the store's"));
    const std::string path = file().string() + c.suffix;
    // For the log and index the file may already be gone after the relaunch; remove just returns
    // false then.
    std::filesystem::remove(path);
    c.make(path);
    ASSERT_TRUE(store().insertEventToErTable("s2", "tap", "{}", "ekv").ok());
    // The earlier event came from fillEveryTable, so a store that had kept its rows would count 2.
    EXPECT_EQ(rows(OLUaDB::kEventTable), 1) << "a fresh store";
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));
    EXPECT_EQ(foundation::readFile(target), "not the store's");
    ASSERT_FALSE(damageLines().empty());
    // Compares the newest line only. For the "-wal" case the second argument reads "ua.db-wal is
    // not a regular file", while the first still names the store.
    EXPECT_EQ(damageLines().back(),
              nlohmann::json::array({"ua.db", std::string("ua.db") + c.suffix + " is not a regular file"}));
    EXPECT_TRUE(logManager_.linesWithFormat("analytics_init_error9").empty()) << "no other store is named";
  }
}

}  // namespace
}  // namespace olanalytics
