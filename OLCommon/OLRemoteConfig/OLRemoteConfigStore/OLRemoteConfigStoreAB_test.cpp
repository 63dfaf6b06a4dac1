/*
 * Checks how OLRemoteConfigStore writes, reads and deletes the rows of abConfigTable and
 * abConfigFailedTable. The tests write through the store's methods and compare what the store
 * reads back or, through rows, what plain SQL finds, so an error shared by a save and its getter
 * still shows. A relaunch stands between write and read where the data must outlive one opening of
 * the store. Expected row ids count from 1, so the tests rely on starting with an empty store.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/testing/RemoteConfigStoreTest.h"

namespace olcommon {
namespace {

using nlohmann::json;
using FailedReport = OLRemoteConfigStore::FailedReport;

// The apostrophe would end a quoted SQL literal, so this model also shows that the text arrives as
// a bound value.
const json kModel = {{"e", 12}, {"g", 3}, {"k", "color"}, {"v", "it's blue"}};

class RemoteConfigExposureState : public testing::RemoteConfigStoreTest {
 protected:
  // Names its columns so that _OLRemoteConfigID stays out of the comparison.
  static json abRows() {
    return rows(
        "select appVersion, reportId, identifier, model, lastSuccessTime, lastSuccessTimeCount, lastFailTime, "
        "lastFailTimeCount, getConfigTime, reportInterval from abConfigTable");
  }
};

TEST_F(RemoteConfigExposureState, TheFirstSaveInsertsAndLaterOnesRewriteOnlyTimesAndCounts) {
  ASSERT_TRUE(store().saveABRemoteConfigWithModel(kModel, "1234_color", 1234.9, 0, 1000, 60));
  useAppVersion("2.0");
  // Model, identifier, interval and app version all differ from the first save, so any of them
  // reaching the row would show below.
  ASSERT_TRUE(store().saveABRemoteConfigWithModel({{"k", "other"}}, "1234_color", 99, 5000, 6000, 30));
  // Only 5000 and 6000 come from the second save. The -1 values are the ABReportState defaults,
  // since this form takes no counts and no fail time.
  EXPECT_EQ(abRows(), json::array({{{"appVersion", "1.0"},
                                    {"reportId", "1234_color"},
                                    {"identifier", 1234.9},
                                    {"model", kModel.dump()},
                                    {"lastSuccessTime", 5000.0},
                                    {"lastSuccessTimeCount", -1.0},
                                    {"lastFailTime", -1.0},
                                    {"lastFailTimeCount", -1.0},
                                    {"getConfigTime", 6000.0},
                                    {"reportInterval", 60.0}}}));
  EXPECT_TRUE(store().checkABRemoteConfigWithTableName("abConfigTable", "1234_color"));
  EXPECT_FALSE(store().checkABRemoteConfigWithTableName("abConfigTable", "1234_other"));
  relaunch();
  ASSERT_EQ(store().getABRemoteConfig().size(), 1u);
  // The model column is read back as its serialized text, not as an object.
  EXPECT_EQ(store().getABRemoteConfig()[0]["model"], kModel.dump());
}

TEST_F(RemoteConfigExposureState, TheTableNamedFormsInsertAndUpdateTheGivenNumbers) {
  // Distinct numbers reveal a swapped column. In order they are identifier, lastSuccessTime,
  // lastSuccessTimeCount, lastFailTime, lastFailTimeCount, getConfigTime and reportInterval; after
  // the update only the 7 and the 6 remain.
  const OLRemoteConfigStore::ABReportState first{7, 1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(store().saveABRemoteConfigWithTableName("abConfigTable", kModel, "7_color", first));
  ASSERT_TRUE(store().updateABRemoteConfigWithTableName("abConfigTable", {{"k", "x"}}, "7_color",
                                                        {8, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(abRows(), json::array({{{"appVersion", "1.0"},
                                    {"reportId", "7_color"},
                                    {"identifier", 7.0},
                                    {"model", kModel.dump()},
                                    {"lastSuccessTime", 10.0},
                                    {"lastSuccessTimeCount", 20.0},
                                    {"lastFailTime", 30.0},
                                    {"lastFailTimeCount", 40.0},
                                    {"getConfigTime", 50.0},
                                    {"reportInterval", 6.0}}}));
}

TEST_F(RemoteConfigExposureState, WrongArgumentsStoreNothing) {
  struct Case {
    const char* what;
    std::string table;
    json model;
    std::string reportId;
  };
  // Each case has one wrong argument and is otherwise valid, so a refusal points to that argument.
  const Case cases[] = {{"empty report id", "abConfigTable", kModel, ""},
                        {"model no object", "abConfigTable", json::array({kModel}), "1_color"},
                        {"null model", "abConfigTable", nullptr, "1_color"},
                        {"other table", "abConfigFailedTable", kModel, "1_color"},
                        {"table name as SQL", "abConfigTable; DROP TABLE remoteConfigTable", kModel, "1_color"},
                        {"empty table", "", kModel, "1_color"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(store().saveABRemoteConfigWithTableName(c.table, c.model, c.reportId, {})) << c.what;
    EXPECT_FALSE(store().updateABRemoteConfigWithTableName(c.table, c.model, c.reportId, {})) << c.what;
    // saveABRemoteConfigWithModel takes no table, so only the first three cases, wrong in model or
    // report id, apply to it.
    if (c.table == "abConfigTable") {
      EXPECT_FALSE(store().saveABRemoteConfigWithModel(c.model, c.reportId, 1, 0, 1, 60)) << c.what;
    }
  }
  EXPECT_EQ(abRows(), json::array());
  EXPECT_FALSE(store().checkABRemoteConfigWithTableName("abConfigTable", ""));
  // remoteConfigTable does exist, yet this getter reads no table but abConfigTable.
  EXPECT_TRUE(store().getABConfigFromTableName("remoteConfigTable").empty());
  EXPECT_EQ(rows("select count(*) as n from remoteConfigTable"), json::parse(R"([{"n": 0}])")) << "table intact";
}

TEST_F(RemoteConfigExposureState, ReportIdsAreDeletedTogether) {
  for (const char* id : {"1_a", "1_b", "1_c"}) ASSERT_TRUE(store().saveABRemoteConfigWithModel(kModel, id, 1, 0, 1, 60));
  EXPECT_FALSE(store().deleteABRemoteConfigWithTableName("abConfigTable", {}));
  EXPECT_FALSE(store().deleteABRemoteConfigWithTableName("other", {"1_a"}));
  // A missing id is no failure: its DELETE simply matches no row.
  EXPECT_TRUE(store().deleteABRemoteConfigWithTableName("abConfigTable", {"1_a", "1_c", "1_missing"}));
  EXPECT_EQ(rows("select reportId from abConfigTable"), json::parse(R"([{"reportId": "1_b"}])"));
}

class RemoteConfigFailedReports : public testing::RemoteConfigStoreTest {};

// A report id may repeat here, unlike in abConfigTable: 1_a fails twice and both rows stay.
TEST_F(RemoteConfigFailedReports, AreKeptInOrderSeveralPerReportId) {
  using testing::storedExposureReport;
  EXPECT_TRUE(store().getFailedABRemoteConfig().empty());
  ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("it's"), "1_a"));
  ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("a"), "1_a"));
  ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("b"), "2_b"));
  EXPECT_FALSE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("b"), ""));
  relaunch();
  EXPECT_EQ(store().getFailedABRemoteConfig(),
            (std::vector<FailedReport>{
                {1, storedExposureReport("it's")}, {2, storedExposureReport("a")}, {3, storedExposureReport("b")}}));
  // getFailedABRemoteConfig does not hand out the report id, so the column is read with SQL.
  EXPECT_EQ(rows("select reportId from abConfigFailedTable"),
            json::parse(R"([{"reportId": "1_a"}, {"reportId": "1_a"}, {"reportId": "2_b"}])"));
}

TEST_F(RemoteConfigFailedReports, ADeleteThroughTheLastRowReadKeepsFailuresStoredSince) {
  using testing::storedExposureReport;
  ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("1"), "1_a"));
  ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("2"), "1_a"));
  // Holds rows 1 and 2. Row 3 is saved after this read, like a new failure that arrives while the
  // first two are being handled.
  const std::vector<FailedReport> read = store().getFailedABRemoteConfig();
  ASSERT_TRUE(store().saveFailedABRemoteConfigWithReportJson(storedExposureReport("3"), "1_a"));

  // The last row id read is 2, so rows 1 and 2 go and row 3 stays.
  EXPECT_TRUE(store().deleteFailedABRemoteConfig(read.back().rowId));
  EXPECT_EQ(store().getFailedABRemoteConfig(), (std::vector<FailedReport>{{3, storedExposureReport("3")}}));
  EXPECT_TRUE(store().deleteFailedABRemoteConfig());
  EXPECT_TRUE(store().getFailedABRemoteConfig().empty());
}

}  // namespace
}  // namespace olcommon
