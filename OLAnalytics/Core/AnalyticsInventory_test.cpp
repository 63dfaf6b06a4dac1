// The device tool's report reads "ua.db" as the app's next launch would, and changes nothing.
#include "OLAnalytics/Core/AnalyticsInventory.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLFileUtility.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using ::testing::HasSubstr;

class AnalyticsInventoryTest : public testing::AnalyticsTest {
 protected:
  static std::filesystem::path file() { return olcommon::OLFileUtility::uaDBFilePath(); }
  static OLUaDB& store() { return OLUaDB::sharedInstance(); }
  static std::string version() { return testing::kTestAppVersion; }
  // Statements of a program other than the app, on the closed store.
  static void run(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Each file of the store with its bytes.
  static std::map<std::string, std::optional<std::string>> storeFiles() {
    std::map<std::string, std::optional<std::string>> files;
    for (const char* suffix : {"", "-wal", "-journal", "-shm"}) files[suffix] = foundation::readFile(file().string() + suffix);
    return files;
  }
  // What a crash in the middle of a write leaves: the file partly written, the journal holding what
  // the write replaced.
  static void crashInAWrite() {
    const std::filesystem::path saved = file().string() + ".saved";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // A small page cache writes changed pages into the file before the commit.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN; UPDATE __et SET __i = 'later'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    for (const char* suffix : {"", "-journal"}) std::filesystem::copy_file(file().string() + suffix, saved.string() + suffix);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (const char* suffix : {"", "-journal"}) std::filesystem::rename(saved.string() + suffix, file().string() + suffix);
  }
};

// An older file (without a table, or without the columns added later), and a journal that a crash
// left beside it, rolled back or holding nothing: the report shows the rows the app will read and
// what its next launch mends; the app, launched, reads the same and mends it.
TEST_F(AnalyticsInventoryTest, AnOlderStoreIsReadAsTheAppReadsItWithoutChangingIt) {
  struct Case {
    const char* name;
    std::function<void()> age;
    std::vector<std::string> mends;
  };
  const std::vector<Case> cases = {
      {"no errors table", [] { run("DROP TABLE __er"); }, {"makes the table __er"}},
      {"without the later columns",
       [] {
         for (const char* column : {"__rt", "__pp", "__sp", "__h"}) run(std::string("ALTER TABLE __sd DROP COLUMN ") + column);
         run("ALTER TABLE __et DROP COLUMN __sve");
       },
       {"adds the columns __sve to __et", "adds the columns __h, __sp, __pp, __rt to __sd"}},
      {"a crash in a write", crashInAWrite, {"rolls back the unfinished write left in ua.db-journal"}},
      {"a journal of garbage",
       [] { ASSERT_TRUE(foundation::writeFile(file().string() + "-journal", std::string(4096, 'x'))); },
       {"removes ua.db-journal, which holds no write to roll back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file().string() + suffix);
    ASSERT_TRUE(store().insertSessionToSdTable("s1", "1000").ok());
    ASSERT_TRUE(store().insertSessionEndToSdTable("s1", "2000", {}).ok());
    std::vector<EventRow> events;
    for (int i = 0; i < 40; ++i) {
      events.push_back({"s1", "tap", nlohmann::json{{"id", "tap"}, {"n", i}, {"pad", std::string(1000, 'p')}}.dump(), "ekv"});
    }
    ASSERT_TRUE(store().insertEventsToEtTable(events).ok());
    store().closeDB();
    c.age();
    const auto before = storeFiles();

    const std::string report = analyticsInventory(*device_);
    EXPECT_THAT(report, ::testing::StartsWith("ua.db: 1 session, 40 events, 0 errors\n"));
    EXPECT_THAT(report, HasSubstr("event  session s1  ekv  {\"id\":\"tap\",\"n\":39,"));
    for (const std::string& mend : c.mends) EXPECT_THAT(report, HasSubstr("\nthe app's next launch " + mend + "\n"));
    EXPECT_EQ(storeFiles(), before) << "the store is left as it was";

    relaunch();
    EXPECT_EQ(store().loadEtTableWithVersion(version(), "s1").value().size(), 40u);
    EXPECT_EQ(store().loadSdTableWithVersion(version(), "s1").value().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file().string() + "-journal")) << "mended";
  }
}

}  // namespace
}  // namespace olanalytics
