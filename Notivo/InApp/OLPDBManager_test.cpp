/*
 * Exercises the message store end to end against a real SQLite file: rows go in through
 * OLPMessageStore and are read back as text columns through the shared OLPDBManager handle. The
 * fixture opens the store and creates the card and launch tables before each test, so a test
 * starts with a working connection. Tests that close the store or call relaunch() must open it
 * again before they use it. Rows are checked by column position, so a change in column order
 * breaks the expectations here. Failures are observed through log lines, because the store's write
 * calls are used without a result.
 */
#include "Notivo/InApp/OLPDBManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <random>
#include <thread>

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/MessageSizes.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace notivo {
namespace {

using ::testing::ElementsAre;

class MessageStoreTest : public olcommon::testing::LibraryTest {
 protected:
  // The opening sits in a separate void function because a fatal gtest assertion returns from its
  // function without a value, which a constructor does not allow. Tests also call openStore()
  // again after relaunch().
  MessageStoreTest() { openStore(); }

  void openStore() {
    ASSERT_TRUE(db().open(OLPDBManager::defaultPath()).ok());
    OLPMessageStore::createTables(OLPCacheTable::card);
    OLPMessageStore::createTables(OLPCacheTable::launch);
  }
  static OLPDBManager& db() { return OLPDBManager::shareDataBaseHandle(); }
  static void card(const std::string& msgId, const std::string& label, const std::string& createtime) {
    OLPMessageStore::insertCardMessage(msgId, label, createtime, "2030-01-01 00:00:00", 3, "{}", "https://i/" + msgId);
  }
  // Column 9, the last of a statistics row, is the upload flag: "0" when the row is free and "1"
  // while an upload holds it. A missing row gives "no row", so a failed expectation shows that
  // case instead of throwing from at().
  static std::string flagOf(const std::string& msgId) {
    const OLPRow row = db().selectObjectWithTableName(kOLPStatisticsTable, msgId);
    return row.empty() ? "no row" : row.at(9);
  }
};

// The id would end a quoted SQL text and drop the card table if it were pasted into a statement.
// Reading the same characters back after an insert, updates and a count shows that values travel
// apart from the SQL text.
TEST_F(MessageStoreTest, QuotesInStoredValuesAreKeptAsTheyAre) {
  const std::string msgId = "m'1\"; drop table OLPCardCacheTable; --";
  const std::string label = "it's";
  const std::string content = R"({"title": "a 'quoted' \"text\""})";
  OLPMessageStore::insertCardMessage(msgId, label, "2026-01-01 08:00:00", "2030-01-01 00:00:00", -1, content, "u'rl");

  // The order is id, label, creation, expiry, remaining displays, last display, content, state and
  // picture address. A fresh row has never been displayed, so its sixth column holds
  // kOLPNeverDateText, and it starts in the available state.
  EXPECT_THAT(db().selectObjectWithTableName(kOLPCardCacheTable, msgId),
              ElementsAre(msgId, label, "2026-01-01 08:00:00", "2030-01-01 00:00:00", "-1", kOLPNeverDateText, content,
                          kOLPADMessageStateAvaliable, "u'rl"));
  EXPECT_EQ(db().selectLabelsWithTableName(kOLPCardCacheTable, label).at(0), msgId);
  OLPMessageStore::setDisplayTime(OLPCacheTable::card, msgId, "2026-02-02 10:00:00");
  // The count started at -1, and counting down subtracts one even from a negative value, giving
  // -2. Readers must therefore take any negative number as unlimited, not just -1.
  OLPMessageStore::countDownDisplayTimes(OLPCacheTable::card, msgId);
  EXPECT_EQ(db().selectObjectWithTableName(kOLPCardCacheTable, msgId).at(4), "-2");  // unlimited stays unlimited
  EXPECT_EQ(db().selectObjectWithTableName(kOLPCardCacheTable, msgId).at(5), "2026-02-02 10:00:00");

  // No statistics row exists for this id yet, so the call also has to create one, which takes the
  // quoted id through the statistics statements as well.
  OLPMessageStore::countStatistics(msgId, 2, OLPStatisticsColumn::num_close);
  EXPECT_EQ(db().selectObjectWithTableName(kOLPStatisticsTable, msgId).at(0), msgId);
}

TEST_F(MessageStoreTest, AMessageWithoutIdIsNotStored) {
  OLPMessageStore::insertCardMessage("", "home", "2026-01-01 08:00:00", "2030-01-01 00:00:00", 1, "{}", "");
  OLPMessageStore::insertLaunchMessage("", "2026-01-01 08:00:00", "2030-01-01 00:00:00", 1, "{}", "", "");
  EXPECT_TRUE(db().selectAllWithTableName(kOLPCardCacheTable).empty());
  EXPECT_TRUE(db().selectAllWithTableName(kOLPLaunchCacheTable).empty());
}

// Three lookups are told apart: newest of a label in any state, newest available of a label, and
// newest available over all labels. The creation times differ by a day each, so every answer has
// one possible row.
TEST_F(MessageStoreTest, TheNewestRowOfALabelAndTheNewestAvailableOne) {
  card("old", "home", "2026-01-01 08:00:00");
  card("new", "home", "2026-01-02 08:00:00");
  card("other", "away", "2026-01-03 08:00:00");
  EXPECT_EQ(db().selectLabelsWithTableName(kOLPCardCacheTable, "home").at(0), "new");
  EXPECT_EQ(db().selectNewestAvailableWithTableName(kOLPCardCacheTable, "home").at(0), "new");
  EXPECT_EQ(db().selectNewlyWithTableName(kOLPCardCacheTable).at(0), "other");
  EXPECT_TRUE(db().selectLabelsWithTableName(kOLPCardCacheTable, "nowhere").empty());

  // Revoking all and then restoring only "old" splits the lookups. "new" still has the later
  // creation time but is revoked, and "other" is revoked too, so both available lookups fall back
  // to "old".
  OLPMessageStore::revokeAll(OLPCacheTable::card);
  OLPMessageStore::makeAvailable(OLPCacheTable::card, "old");
  // The newest row whatever its state, and the newest one that may still be shown.
  EXPECT_EQ(db().selectLabelsWithTableName(kOLPCardCacheTable, "home").at(0), "new");
  EXPECT_EQ(db().selectNewestAvailableWithTableName(kOLPCardCacheTable, "home").at(0), "old");
  EXPECT_EQ(db().selectNewlyWithTableName(kOLPCardCacheTable).at(0), "old");
  OLPMessageStore::revokeAll(OLPCacheTable::card);
  EXPECT_TRUE(db().selectNewestAvailableWithTableName(kOLPCardCacheTable, "home").empty());
}

// The texts run from year to second with fixed widths and leading zeros, so comparing them as
// strings gives the same order as comparing the times. A date written in another form would break
// the comparison.
TEST_F(MessageStoreTest, ExpiryComparesDateTexts) {
  OLPMessageStore::insertLaunchMessage("past", "2026-01-01 08:00:00", "2026-01-01 08:00:00", 1, "{}", "t", "b");
  OLPMessageStore::insertLaunchMessage("now", "2026-01-01 08:00:00", "2026-01-01 08:00:01", 1, "{}", "t", "b");
  // A row is live only if its expiry is later than now. "past" expires at 08:00:00, equal to now,
  // and is left out; "now" expires one second later and is returned.
  const std::vector<OLPRow> live = OLPMessageStore::unexpiredRows(OLPCacheTable::launch, "2026-01-01 08:00:00");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].at(0), "now");
  // An expiry equal to now is neither live nor deleted.
  OLPMessageStore::deleteExpired(OLPCacheTable::launch, "2026-01-01 08:00:00");
  EXPECT_EQ(db().selectAllWithTableName(kOLPLaunchCacheTable).size(), 2u);
  // Deletion needs an expiry earlier than now. One second on, "past" (08:00:00) goes, while "now"
  // (08:00:01) equals the given time and stays, leaving one row.
  OLPMessageStore::deleteExpired(OLPCacheTable::launch, "2026-01-01 08:00:01");
  EXPECT_EQ(db().selectAllWithTableName(kOLPLaunchCacheTable).size(), 1u);
}

TEST_F(MessageStoreTest, OnlyTheStoresTablesAreNamedAndNullReadsAsEmptyText) {
  // SQLite's own schema table has rows here, since the fixture created tables, so an empty answer
  // means the name was refused. Table names cannot be bound as parameters and need such a check;
  // the second name would otherwise comment out the rest of the query.
  EXPECT_TRUE(db().selectAllWithTableName("sqlite_master").empty());
  EXPECT_TRUE(db().selectObjectWithTableName("OLPCardCacheTable where 1=1 --", "x").empty());
  // Without a label or a picture: columns that may be NULL.
  ASSERT_TRUE(db().updateSQL("insert into OLPCardCacheTable(msg_id, createtime, expire_time, displaytimes, displaytime, "
                             "content, state) values('bare', ?, '', 1, ?, '{}', ?)",
                             {std::string(kOLPNeverDateText), std::string(kOLPNeverDateText), kOLPADMessageStateAvaliable})
                  .ok());
  EXPECT_THAT(db().selectObjectWithTableName(kOLPCardCacheTable, "bare"),
              ElementsAre("bare", "", kOLPNeverDateText, "", "1", kOLPNeverDateText, "{}", kOLPADMessageStateAvaliable, ""));
  // A malformed update reports its failure through the returned status, while a failing query
  // gives no rows, so a caller cannot tell it from a query without matches.
  EXPECT_FALSE(db().updateSQL("not sql").ok());
  EXPECT_TRUE(db().selectMessagesWithSQL("select * from missing_table").empty());
}

// Content longer than any message is not kept, with a line: a read would take the row for damage.
TEST_F(MessageStoreTest, ContentLongerThanAnyMessageIsNotKept) {
  // The two quotation marks put the text two characters over kLongestMessageContent.
  const std::string content = "\"" + std::string(kLongestMessageContent, 'x') + "\"";
  OLPMessageStore::insertLaunchMessage("long", "2026-01-01 08:00:00", "2030-01-01 00:00:00", 1, content, "t", "b");
  EXPECT_TRUE(db().selectObjectWithTableName(kOLPLaunchCacheTable, "long").empty());
  EXPECT_EQ(linesOf("The message store %@ could not %@: %@").size(), 1u);
  // The row was refused when written. Had it been stored and dropped on reading, the select above
  // would have logged the damaged-rows line instead.
  EXPECT_TRUE(linesOf(olcommon::internal::kDamagedRowsLine).empty());
}

TEST_F(MessageStoreTest, ASecondOpenKeepsTheFirstConnection) {
  card("kept", "home", "2026-01-01 08:00:00");
  // Opening while already open succeeds but ignores the path: the earlier row is still visible and
  // no second file appears. The store has to be closed before another path can take effect.
  ASSERT_TRUE(db().open(device_->documentsPath() / "other.sqlite").ok());
  EXPECT_EQ(db().selectAllWithTableName(kOLPCardCacheTable).size(), 1u);
  EXPECT_FALSE(foundation::fileExists(device_->documentsPath() / "other.sqlite"));
  EXPECT_TRUE(db().closeDB());
  EXPECT_FALSE(db().isOpen());
  EXPECT_TRUE(db().selectAllWithTableName(kOLPCardCacheTable).empty());
}

// A store file that SQLite cannot use is replaced by an empty store at the next open, with a line
// that names it; what a link pointed to is left alone.
TEST_F(MessageStoreTest, ADamagedStoreIsReplacedWithALineNamingIt) {
  namespace fs = std::filesystem;
  // Holds the target of the link cases. Its content is compared after each case, because a
  // replacement that wrote through the link would change a file outside the store.
  foundation::testing::TemporaryDirectory elsewhere;
  ASSERT_TRUE(foundation::writeFileAtomically(elsewhere / "theirs", "theirs"));
  const fs::path file = OLPDBManager::defaultPath();
  struct Case {
    std::string name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"random bytes",
       [&] {
         // The fixed seed gives the same bytes on every run, so a failure can be repeated.
         std::mt19937 random(38);
         std::string bytes(8192, '\0');
         for (char& byte : bytes) byte = static_cast<char>(random());
         ASSERT_TRUE(foundation::writeFileAtomically(file, bytes));
       }},
      {"a link", [&] { fs::create_symlink(elsewhere / "theirs", file); }},
      {"a directory",
       [&] {
         fs::create_directory(file);
         ASSERT_TRUE(foundation::writeFileAtomically(file / "inside", "x"));
       }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link beside it", [&] { fs::create_symlink(elsewhere / "theirs", file.string() + "-journal"); }},
  };
  // Each round needs an open store at its start: the fixture provides it for the first, and
  // openStore() below for the later ones. The store is closed before its files are removed, so
  // that the damage is met by a new open and not by a connection still holding the old file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card("before", "home", "2026-01-01 08:00:00");
    ASSERT_TRUE(db().closeDB());
    for (const char* suffix : {"", "-journal"}) foundation::removeItem(file.string() + suffix);
    c.damage();
    relaunch();
    // Taken just before the open, so lines logged by earlier cases do not count towards this one.
    const std::size_t linesBefore = linesOf(olcommon::internal::kDamagedStoreLine).size();
    openStore();
    EXPECT_TRUE(db().selectAllWithTableName(kOLPCardCacheTable).empty());
    card("after", "home", "2026-01-01 08:00:00");
    EXPECT_EQ(db().selectAllWithTableName(kOLPCardCacheTable).size(), 1u) << "the new store works";
    // symlink_status does not follow links, so a link left in place would fail here even if it
    // pointed to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(foundation::readFile(elsewhere / "theirs"), "theirs");
    const auto replaced = linesOf(olcommon::internal::kDamagedStoreLine);
    ASSERT_EQ(replaced.size(), linesBefore + 1) << "a line names the store";
    EXPECT_EQ(replaced.back().at(0), kOLPMessageDBName);
    foundation::removeItem(file.string() + "-journal");
  }
}

// Every statement of the store that fails leaves a line naming what was not done.
TEST_F(MessageStoreTest, AFailedStatementIsLogged) {
  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"create", [] { OLPMessageStore::createTables(OLPCacheTable::card); }},
      {"insert card", [] { card("m", "home", "2026-01-01 08:00:00"); }},
      {"insert launch",
       [] { OLPMessageStore::insertLaunchMessage("m", "2026-01-01 08:00:00", "2030-01-01 00:00:00", 1, "{}", "t", "b"); }},
      {"revoke", [] { OLPMessageStore::revokeAll(OLPCacheTable::card); }},
      {"make available", [] { OLPMessageStore::makeAvailable(OLPCacheTable::card, "m"); }},
      {"set display times", [] { OLPMessageStore::setDisplayTimes(OLPCacheTable::card, "m", 3); }},
      {"set display time", [] { OLPMessageStore::setDisplayTime(OLPCacheTable::card, "m", "2026-01-01 08:00:00"); }},
      {"count down", [] { OLPMessageStore::countDownDisplayTimes(OLPCacheTable::card, "m"); }},
      {"delete expired", [] { OLPMessageStore::deleteExpired(OLPCacheTable::card, "2026-01-01 08:00:00"); }},
      {"create statistics", [] { OLPMessageStore::createStatistics("m", 2); }},
      {"count", [] { OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_close); }},
      {"settle", [] { OLPMessageStore::settleStatistics("m", {{OLPStatisticsColumn::num_close, 1}}); }},
      {"release", [] { OLPMessageStore::releaseStatistics("m"); }},
      {"query", [] { OLPMessageStore::unexpiredRows(OLPCacheTable::card, "2026-01-01 08:00:00"); }},
      {"claim", [] { db().claimStatisticsRow("m"); }},
  };
  // With the connection closed, every operation below has to fail, without needing a separate
  // fault for each.
  ASSERT_TRUE(db().closeDB());
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    const std::size_t before = logManager_.linesWithFormat(internal::kStoreFailureLine).size();
    operation();
    const auto failures = logManager_.linesWithFormat(internal::kStoreFailureLine);
    // One operation may log several failures, so at least one new line is required, and each new
    // one is checked for component, flag and store name.
    ASSERT_GT(failures.size(), before);
    for (std::size_t i = before; i < failures.size(); ++i) {
      EXPECT_EQ(failures[i].component, olcommon::kLogComponentPush);
      EXPECT_EQ(failures[i].flag, olcommon::kLogFlagError);
      EXPECT_EQ(failures[i].arguments.at(0), kOLPMessageDBName) << failures[i].arguments;
    }
  }
}

TEST_F(MessageStoreTest, CountsGrowOneColumnAndMakeTheRowWhenMissing) {
  // Two counts with the default amount of one make "2" in the fourth column, and the explicit
  // amount puts "2500" in the eighth. The second column stays "4" although createStatistics passes
  // 9, so an existing row is left wholly unchanged.
  OLPMessageStore::countStatistics("m", 4, OLPStatisticsColumn::num_open_full);
  OLPMessageStore::countStatistics("m", 4, OLPStatisticsColumn::num_open_full);
  OLPMessageStore::countStatistics("m", 4, OLPStatisticsColumn::num_duration, 2500);
  OLPMessageStore::createStatistics("m", 9);  // a row already there keeps its counts
  EXPECT_THAT(db().selectObjectWithTableName(kOLPStatisticsTable, "m"),
              ElementsAre("m", "4", "0", "2", "0", "0", "0", "2500", "0", "0"));
}

TEST_F(MessageStoreTest, AnUploadClaimsOnlyARowWithCountsAndNoUploadInFlight) {
  OLPMessageStore::createStatistics("zero", 2);
  OLPMessageStore::countStatistics("counted", 2, OLPStatisticsColumn::num_display);

  // A refused claim must leave the flag at "0". If it were set anyway, counts added later could
  // not be claimed, which the end of this test checks.
  EXPECT_FALSE(db().claimStatisticsRow("zero"));
  EXPECT_EQ(flagOf("zero"), "0");  // a row without counts is not stranded
  EXPECT_FALSE(db().claimStatisticsRow("missing"));

  ASSERT_TRUE(db().claimStatisticsRow("counted"));
  EXPECT_EQ(flagOf("counted"), "1");
  EXPECT_FALSE(db().claimStatisticsRow("counted"));  // in flight
  // Releasing clears the flag but keeps the counts; with the counts gone, the next claim would be
  // refused.
  OLPMessageStore::releaseStatistics("counted");
  EXPECT_TRUE(db().claimStatisticsRow("counted"));

  // Counted later, the once-empty row goes out.
  OLPMessageStore::countStatistics("zero", 2, OLPStatisticsColumn::num_close);
  EXPECT_TRUE(db().claimStatisticsRow("zero"));
}

TEST_F(MessageStoreTest, AnUploadCutOffByTheProcesssEndIsGivenBackAtTheNextOpen) {
  OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_display);
  // The claim is stored in the file, so it outlives the process that made it. Unless opening reset
  // it, the row would stay at "1" and refuse every later claim.
  ASSERT_TRUE(db().claimStatisticsRow("m"));
  relaunch();
  openStore();
  EXPECT_EQ(flagOf("m"), "0");
  EXPECT_TRUE(db().claimStatisticsRow("m"));
}

// The row does not exist at first, so the threads also compete to create it. Four threads with 25
// counts each must give exactly 100; a lost update or a second creation would leave less. The
// reads in between mix queries with the writes on the shared connection.
TEST_F(MessageStoreTest, CountsFromSeveralThreadsAreAllKept) {
  constexpr int kThreads = 4, kCounts = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kCounts; ++i) {
        OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_display);
        (void)OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPStatisticsTable, "m");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(db().selectObjectWithTableName(kOLPStatisticsTable, "m").at(2), std::to_string(kThreads * kCounts));
}

}  // namespace
}  // namespace notivo
