/*
 * Checks the life of the store's database file: creation, reopening, replacement of a file or link
 * that does not belong there, reset, close, removal, and use from several threads. The tests that
 * disturb the file do so after a relaunch or a close, or before the first use, because the next
 * use of the store is what opens the file again. They then check that the tables are empty and
 * take new data, and that a link's target kept its content.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/testing/RemoteConfigStoreTest.h"

namespace olcommon {
namespace {

using nlohmann::json;

class RemoteConfigStoreFile : public testing::RemoteConfigStoreTest {
 protected:
  // Everything the store keeps, one of each.
  static void fillEveryTable() {
    ASSERT_TRUE(store().saveDefaultsConfig({{"a", 1}}));
    ASSERT_TRUE(store().saveRemoteConfig(reply(1), 1, OLRemoteConfigStore::kActiveStatusActive));
    ASSERT_TRUE(store().saveABRemoteConfigWithModel({{"k", "a"}}, "1_a", 1, 0, 1, 60));
    ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(testing::storedExposureReport("a"), "1_a"));
  }

  // Saves a default at the end, so the store is not empty afterwards; a caller that needs it empty
  // must reset it.
  static void expectEveryTableEmptyAndUsable() {
    EXPECT_EQ(store().getDefaultsConfig(), std::nullopt);
    EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(OLRemoteConfigStore::kActiveStatusActive),
              std::nullopt);
    EXPECT_TRUE(store().getABRemoteConfig().empty());
    EXPECT_TRUE(store().getFailedABRemoteConfig().empty());
    EXPECT_TRUE(store().saveDefaultsConfig({{"b", 2}}));
    EXPECT_EQ(store().getDefaultsConfig(), json({{"b", 2}}));
  }
};

TEST_F(RemoteConfigStoreFile, IsMadeWithItsFourTablesAndKeepsThemAcrossALaunch) {
  EXPECT_EQ(store().dbPath(), dbFile());
  EXPECT_TRUE(std::filesystem::is_regular_file(dbFile()));
  EXPECT_EQ(rows("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name"),
            json::parse(R"([{"name": "abConfigFailedTable"}, {"name": "abConfigTable"},
                            {"name": "defaultsConfigTable"}, {"name": "remoteConfigTable"}])"));
  fillEveryTable();
  relaunch();
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 1}}));
  EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(OLRemoteConfigStore::kActiveStatusActive),
            reply(1));
  EXPECT_EQ(store().getABRemoteConfig().size(), 1u);
  EXPECT_EQ(store().getFailedABRemoteConfig().size(), 1u);
}

TEST_F(RemoteConfigStoreFile, AFileThatIsNoDatabaseIsReplacedByAnEmptyOne) {
  // Rows are stored first, so that empty tables below can only mean a new database.
  fillEveryTable();
  relaunch();
  ASSERT_TRUE(foundation::writeFileAtomically(dbFile(), std::string(4096, 'x')));
  expectEveryTableEmptyAndUsable();
}

TEST_F(RemoteConfigStoreFile, ALinkInPlaceOfTheFileIsRemovedAndItsTargetLeftAlone) {
  foundation::testing::TemporaryDirectory elsewhere;
  ASSERT_TRUE(foundation::writeFileAtomically(elsewhere / "target.db", "theirs"));
  // The store has not been used yet in this test, so the directory for the link is made here.
  std::filesystem::create_directories(dbFile().parent_path());
  std::filesystem::create_symlink(elsewhere / "target.db", dbFile());

  expectEveryTableEmptyAndUsable();
  EXPECT_FALSE(std::filesystem::is_symlink(dbFile()));
  // Writing through the link would have changed the target; its old content shows that only the
  // link was replaced.
  EXPECT_EQ(foundation::readFile(elsewhere / "target.db"), "theirs");
}

TEST_F(RemoteConfigStoreFile, ALinkBesideTheFileIsDamageThatReplacesTheStore) {
  foundation::testing::TemporaryDirectory elsewhere;
  ASSERT_TRUE(foundation::writeFileAtomically(elsewhere / "theirs", "theirs"));
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    SCOPED_TRACE(companion);
    fillEveryTable();
    store().closeDataBase();
    // create_symlink fails on a name that exists, while remove accepts a missing file, so this
    // works whether or not the companion was left behind.
    std::filesystem::remove(dbFile().string() + companion);
    std::filesystem::create_symlink(elsewhere / "theirs", dbFile().string() + companion);
    relaunch();
    expectEveryTableEmptyAndUsable();
    EXPECT_FALSE(std::filesystem::is_symlink(dbFile().string() + companion));
    EXPECT_EQ(foundation::readFile(elsewhere / "theirs"), "theirs");
    store().resetDataBase();
  }
}

TEST_F(RemoteConfigStoreFile, ResetStartsEmptyAndACloseLeavesEveryOperationHarmless) {
  fillEveryTable();
  store().resetDataBase();
  expectEveryTableEmptyAndUsable();

  store().closeDataBase();
  EXPECT_EQ(store().dbQueue(), nullptr);
  EXPECT_FALSE(store().saveDefaultsConfig({{"c", 3}}));
  // The default saved by the check above is still in the file, but a closed store reads nothing.
  EXPECT_EQ(store().getDefaultsConfig(), std::nullopt);
  EXPECT_FALSE(store().updateRemoteConfigReadyToActiveWithIdentifier());
  EXPECT_TRUE(store().getFailedABRemoteConfig().empty());
  EXPECT_TRUE(std::filesystem::exists(dbFile())) << "a close keeps the file";

  store().removeDataBase();
  EXPECT_FALSE(std::filesystem::exists(dbFile()));
  store().createDatabase();
  // That default is gone now, because removeDataBase deleted the file and createDatabase made a
  // new one.
  EXPECT_EQ(store().getDefaultsConfig(), std::nullopt);
}

TEST_F(RemoteConfigStoreFile, CallersOnManyThreadsKeepOneRowPerReportId) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // 80 saves compete for one report id, and identifiers 0 to 4 are saved 16 times each. If the
      // look-up and the insert were not one transaction, two threads could both count zero rows
      // and both insert.
      for (int i = 0; i < 20; ++i) {
        store().saveABRemoteConfigWithModel({{"k", "a"}}, "1_a", 1, t, i, 60);
        store().saveRemoteConfig(reply(i % 5), i % 5, OLRemoteConfigStore::kActiveStatusReady);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(store().getABRemoteConfig().size(), 1u);
  EXPECT_EQ(rows("select identifier from remoteConfigTable group by identifier having count(*) > 1"), nlohmann::json::array())
      << "one row per identifier";
  // Saving a ready reply removes lower ready ones but not the highest, so 4 survives a later save
  // of a smaller identifier.
  EXPECT_EQ(rows("select identifier from remoteConfigTable where identifier = 4").size(), 1u) << "the highest stays";
}

}  // namespace
}  // namespace olcommon
