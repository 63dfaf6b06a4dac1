// Damage in "remoteConfig.db" never loses replies for good: a damaged row is left out and removed,
// a file of another shape or one whose damage shows after the open is replaced, each with one
// line, and a replaced store forgets which configuration it had fetched.
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/testing/RemoteConfigStoreTest.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/testing/DamagedStoreFiles.h"
#include "platform/network/URLLoading.h"

namespace olcommon {
namespace {

using internal::kDamagedRowsLine;
using internal::kDamagedStoreLine;
using nlohmann::json;

constexpr int kActiveReply = OLRemoteConfigStore::kActiveStatusActive;
constexpr const char* kRemoteConfigStoreName = "remoteConfig.db";

class RemoteConfigStoreDamage : public testing::RemoteConfigStoreTest {
 protected:
  // Two rows in each table; the newer one of each is the one a case damages.
  static void fillEveryTable() {
    for (const char* defaults : {R"({"a":1})", R"({"a":2})"}) {
      run("INSERT INTO defaultsConfigTable (appVersion,originStr,jsonStr) VALUES ('1.0',?,?)", {defaults, defaults});
    }
    for (double ts : {1, 2}) ASSERT_TRUE(store().saveRemoteConfig(reply(ts), ts, kActiveReply));
    for (const char* id : {"1_a", "1_b"}) {
      ASSERT_TRUE(store().saveABRemoteConfigWithModel({{"k", id}}, id, 1, 0, 1, 60));
      ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(testing::storedExposureReport(id), "1_a"));
    }
  }
  static std::int64_t rowCount(const std::string& table) {
    return rows("SELECT COUNT(*) AS n FROM " + table)[0]["n"].get<std::int64_t>();
  }
  static void rememberFetchedConfiguration() {
    OLConfigureCache::setObject("cfg1", OLRemoteConfig::kIdentifierCacheKey);
  }
  // The store replaced once, with one line and nothing else: no raw line of the database layer, no
  // path; it forgot the configuration it had fetched, and keeps replies again.
  void expectReplacedOnce(std::size_t linesBefore) {
    (void)store();
    const std::vector<json> lines = linesOf(kDamagedStoreLine);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back()[0], kRemoteConfigStoreName);
    for (const std::string& line : systemLines()) {
      EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("DB ")));
      EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(dbFile().parent_path().string())));
    }
    EXPECT_EQ(OLConfigureCache::objectWithKey(OLRemoteConfig::kIdentifierCacheKey), std::nullopt);
    ASSERT_TRUE(store().saveRemoteConfig(reply(7), 7, kActiveReply));
    EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kActiveReply), reply(7)) << "a healthy store";
  }
  // Overwrites the page where `table` starts with random bytes.
  void overwriteRootPage(const std::string& table) {
    const std::int64_t page =
        rows("SELECT rootpage FROM sqlite_schema WHERE name = ?", {table})[0]["rootpage"].get<std::int64_t>();
    store().closeDataBase();
    std::fstream file(dbFile(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * 4096);
    std::minstd_rand random(static_cast<unsigned>(page));
    for (int i = 0; i < 4096; ++i) file.put(static_cast<char>(random()));
  }
};

// A row the store cannot use is left out of what it reads, removed, and named in a line; the other
// rows of its table are read as before, and a removed reply is fetched again.
TEST_F(RemoteConfigStoreDamage, ADamagedRowIsLeftOutAndRemovedAndTheOthersAreRead) {
  using Read = std::function<json()>;
  const Read defaults = [] { return store().getDefaultsConfig().value_or(nullptr); };
  const Read highestReply = [] {
    return store().getRemoteConfigUsingIdentifierWithActiveStatus(kActiveReply).value_or(nullptr);
  };
  const Read lastReply = [] { return store().getRemoteConfigWithActiveStatus(kActiveReply).value_or(nullptr); };
  const Read reportIds = [] {
    json ids = json::array();
    for (const json& row : store().getABRemoteConfig()) ids.push_back(row["reportId"]);
    return ids;
  };
  const Read failedReports = [] {
    json reports = json::array();
    for (const auto& failed : store().getFailedABRemoteConfig()) reports.push_back(failed.reportJson);
    return reports;
  };
  struct Case {
    std::string name;
    const char* table;
    std::string set;
    Read read;
    json expected;
  };
  const json firstReply = reply(1);
  const std::vector<Case> cases = {
      {"defaults that are not UTF-8", "defaultsConfigTable", "jsonStr = CAST(x'7b2261223aff7d' AS TEXT)", defaults,
       {{"a", 1}}},
      {"defaults that are a blob", "defaultsConfigTable", "jsonStr = x'7b7d'", defaults, {{"a", 1}}},
      {"defaults that are NULL", "defaultsConfigTable", "jsonStr = NULL", defaults, {{"a", 1}}},
      {"defaults that are no JSON object", "defaultsConfigTable", "jsonStr = '[1]'", defaults, {{"a", 1}}},
      {"a reply that is no JSON", "remoteConfigTable", "jsonStr = '{\"cc\":'", highestReply, firstReply},
      {"an identifier that is text", "remoteConfigTable", "identifier = 'zzz'", highestReply, firstReply},
      {"an identifier that is NULL", "remoteConfigTable", "identifier = NULL", lastReply, firstReply},
      {"a version that is a blob", "remoteConfigTable", "appVersion = x'312e30'", highestReply, firstReply},
      {"a reply longer than any answer the network takes", "remoteConfigTable",
       "jsonStr = '{\"x\":\"' || hex(zeroblob(" + std::to_string(network::kMaxAnswerBodyBytes / 2) + ")) || '\"}'",
       highestReply, firstReply},
      {"a model that is no JSON", "abConfigTable", "model = '{'", reportIds, {"1_a"}},
      {"a report id that is a blob", "abConfigTable", "reportId = x'315f62'", reportIds, {"1_a"}},
      {"a success time that is text", "abConfigTable", "lastSuccessTime = 'soon'", reportIds, {"1_a"}},
      {"a report interval that is not positive", "abConfigTable", "reportInterval = 0", reportIds, {"1_a"}},
      {"a failed report of another shape", "abConfigFailedTable",
       "reportJson = '{\"cc\":[1,\"x\",null],\"ts\":\"str\"}'", failedReports, {testing::storedExposureReport("1_a")}},
      {"a failed report that is not UTF-8", "abConfigFailedTable", "reportJson = CAST(x'7bff7d' AS TEXT)",
       failedReports, {testing::storedExposureReport("1_a")}},
      {"a failed report whose report id is NULL", "abConfigFailedTable", "reportId = NULL", failedReports,
       {testing::storedExposureReport("1_a")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().resetDataBase();
    fillEveryTable();
    run("UPDATE " + std::string(c.table) + " SET " + c.set +
        " WHERE _OLRemoteConfigID = (SELECT max(_OLRemoteConfigID) FROM " + c.table + ")");
    rememberFetchedConfiguration();
    const std::size_t linesBefore = linesOf(kDamagedRowsLine).size();
    EXPECT_EQ(c.read(), c.expected);
    EXPECT_EQ(rowCount(c.table), 1) << "the damaged row is removed";
    EXPECT_EQ(OLConfigureCache::objectWithKey(OLRemoteConfig::kIdentifierCacheKey).has_value(),
              c.table != std::string_view("remoteConfigTable"))
        << "a removed reply is fetched again";
    EXPECT_EQ(c.read(), c.expected);
    const std::vector<json> lines = linesOf(kDamagedRowsLine);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back()[0], 1);
    EXPECT_EQ(lines.back()[1], c.table);
    EXPECT_EQ(lines.back()[2], kRemoteConfigStoreName);
  }
}

// A valid SQLite file whose tables are not the store's is replaced at the open.
TEST_F(RemoteConfigStoreDamage, AStoreOfAnotherShapeIsReplaced) {
  for (const char* shape : {"CREATE TABLE defaultsConfigTable(a)", "CREATE TABLE remoteConfigTable(a)",
                            "CREATE TABLE abConfigTable(a)", "CREATE TABLE abConfigFailedTable(a)",
                            "CREATE TABLE remoteConfigTable(_OLRemoteConfigID INTEGER PRIMARY KEY autoincrement, "
                            "appVersion varchar, jsonStr text)",
                            "CREATE VIEW remoteConfigTable AS SELECT 1 AS a"}) {
    SCOPED_TRACE(shape);
    store().closeDataBase();
    olcommon::testing::writeForeignStore(dbFile(), shape);
    rememberFetchedConfiguration();
    relaunch();
    const std::size_t linesBefore = linesOf(kDamagedStoreLine).size();
    expectReplacedOnce(linesBefore);
  }
}

// Damage that the open's check finds (a page overwritten), or that a later statement meets,
// replaces the store as at open.
TEST_F(RemoteConfigStoreDamage, DamageFoundByTheOpensCheckOrALaterStatementReplacesTheStore) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"the first page of remoteConfigTable overwritten",
       [this] {
         overwriteRootPage("remoteConfigTable");
         relaunch();
         (void)store();
       }},
      {"the first page of abConfigFailedTable overwritten",
       [this] {
         overwriteRootPage("abConfigFailedTable");
         relaunch();
         (void)store();
       }},
      {"an index entry without its row",
       [] {
         for (const std::string& sql :
              olcommon::testing::indexThatLosesItsRows("remoteConfigTable", "identifier", "activeType")) {
           run(sql);
         }
         EXPECT_FALSE(store().saveRemoteConfig(reply(3), 3, kActiveReply));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().resetDataBase();
    for (double ts = 1; ts <= 20; ++ts) {
      ASSERT_TRUE(store().saveRemoteConfig(reply(ts, std::string(1000, 'x')), ts, kActiveReply));
      ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(testing::storedExposureReport("1_a"), "1_a"));
    }
    rememberFetchedConfiguration();
    const std::size_t linesBefore = linesOf(kDamagedStoreLine).size();
    c.damage();
    expectReplacedOnce(linesBefore);
  }
}

// A trigger the store did not make is dropped at the open, and the rows are kept: replies are
// stored again and the failed reports that were sent are deleted.
TEST_F(RemoteConfigStoreDamage, TriggersTheStoreDidNotMakeAreDroppedAndTheRowsKept) {
  for (const std::string refusal : {"BEFORE DELETE ON remoteConfigTable", "BEFORE INSERT ON remoteConfigTable",
                                    "BEFORE DELETE ON abConfigFailedTable"}) {
    SCOPED_TRACE(refusal);
    store().resetDataBase();
    ASSERT_TRUE(store().saveRemoteConfig(reply(1), 1, kActiveReply));
    ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(testing::storedExposureReport("1_a"), "1_a"));
    run("CREATE TRIGGER refusal " + refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    relaunch();
    EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kActiveReply), reply(1)) << "the rows are kept";
    EXPECT_TRUE(store().saveRemoteConfig(reply(1, "red"), 1, kActiveReply));
    EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kActiveReply), reply(1, "red"));
    ASSERT_EQ(store().getFailedABRemoteConfig().size(), 1u);
    EXPECT_TRUE(store().deleteFailedABRemoteConfig());
    EXPECT_TRUE(store().getFailedABRemoteConfig().empty());
    EXPECT_EQ(rows("SELECT name FROM sqlite_schema WHERE type = 'trigger'"), json::array());
  }
}

}  // namespace
}  // namespace olcommon
