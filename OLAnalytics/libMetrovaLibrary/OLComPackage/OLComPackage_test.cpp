/*
 * Checks the report body made from hand-written rows, and the previous version and date in the
 * header against the settings cache, the imprint and the device's clock. The row cases share one
 * loop, which gives each the same profile and extra header. The header tests depend on the order
 * of their steps, since the first buildHeaders call stores defaults that later calls read.
 */
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/VirtualClock.h"

namespace olanalytics {
namespace {

using olcommon::OLConfigureCache;
using ::testing::ElementsAre;

class OLComPackageTest : public testing::AnalyticsTest {};

StoreRow eventRow(const std::string& sid, const std::string& type, const std::string& context) {
  return {{"sessionId", sid}, {"context", context}, {"type", type}};
}

// The location is an empty column, while "pp" and "rt" are missing from the row; both count as
// absent.
StoreRow sessionRow(const std::string& sid, const std::string& start, const std::string& end, const std::string& page = "",
                    const std::string& autopage = "") {
  return {{"sessionId", sid}, {"page", page}, {"autopage", autopage}, {"location", ""}, {"start_time", start},
          {"end_time", end}};
}

TEST_F(OLComPackageTest, RowsBecomeTheAnalyticsDictionary) {
  struct Case {
    const char* name;
    StoreRows errors, events, sessions, starts;
    nlohmann::json expected;  // the analytics dictionary without the profile; null for no body
  };
  // Given to every case: it must join a body that the rows made, yet never make one alone.
  const nlohmann::json profile = {{"active_user", {{"provider", "_adhoc"}, {"puid", "u1"}}}};
  // Among the events, A keeps e1 and e3 although B's e2 lies between them. Session S has one
  // manual and two automatic pages, hence a "$page_num" of 2. T ends before it starts and U has no
  // end, so neither gets a duration. In the starts case the second row is empty throughout and
  // leaves no entry.
  const std::vector<Case> cases = {
      {"nothing from the rows: no body, whatever else is given", {{{"sessionId", "s"}, {"context", "{oops"}}}, {}, {}, {},
       nullptr},
      {"events of one session keep their order; gkv rows go to gkv only; other kinds are skipped",
       {},
       {eventRow("A", "ekv", R"({"id":"e1"})"), eventRow("B", "ekv", R"({"id":"e2"})"),
        eventRow("A", "ekv", R"({"id":"e3"})"), eventRow("A", "gkv", R"({"id":"g1"})"),
        eventRow("A", "other", R"({"id":"x"})"), eventRow("A", "ekv", "not json")},
       {},
       {},
       {{"ekv", {{{"A", {{{"id", "e1"}}, {{"id", "e3"}}}}}, {{"B", {{{"id", "e2"}}}}}}},
        {"gkv", {{{"A", {{{"id", "g1"}}}}}}}}},
      {"the automatic page list replaces the manual one and is counted; an end before the start has no duration",
       {},
       {},
       {sessionRow("S", "1000", "4000", R"([["p",1,2]])", R"([{"page_name":"a"},{"page_name":"b"}])"),
        sessionRow("T", "5000", "4000"), sessionRow("U", "6000", "")},
       {},
       {{"sessions",
         {{{"id", "S"}, {"start_time", 1000}, {"end_time", 4000}, {"duration", 3000},
           {"pages", {{{"page_name", "a"}}, {{"page_name", "b"}}}}, {"$page_num", 2}},
          {{"id", "T"}, {"start_time", 5000}, {"end_time", 4000}, {"$page_num", 0}},
          {{"id", "U"}, {"start_time", 6000}, {"$page_num", 0}}}}}},
      {"session starts replace the sessions; a property's start time does not win",
       {},
       {},
       {sessionRow("S", "1000", "2000")},
       {{{"sessionId", "N"}, {"property", R"({"state_s":1,"start_time":"9"})"}, {"start_time", "1500"}},
        {{"sessionId", ""}, {"property", ""}, {"start_time", ""}}},
       {{"sessions", {{{"id", "N"}, {"state_s", 1}, {"start_time", "1500"}}}}}},
      {"errors that parse",
       {{{"sessionId", "s"}, {"context", R"({"c":"boom"})"}}, {{"sessionId", "s"}, {"context", "{oops"}}},
       {},
       {},
       {},
       {{"error", {{{"c", "boom"}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json body =
        OLComPackage::packageWithErrors(c.errors, c.events, c.sessions, nullptr, profile, nullptr, nullptr,
                                        {{"st", "1"}}, c.starts);
    if (c.expected.is_null()) {
      EXPECT_TRUE(body.is_null()) << body;
      // Looking up a key in a const null value throws, so the checks below must not run for this
      // case.
      continue;
    }
    nlohmann::json expected = c.expected;
    expected.update(profile);
    EXPECT_EQ(body["content"]["analytics"], expected);
    EXPECT_EQ(body["header"]["st"], "1") << "the extra header is merged over the built one";
  }
  // The lines add up over the loop: one from the first case and one from the last. The event that
  // is "not json" is dropped without such a line.
  EXPECT_THAT(linesOf("analytics_init_warn3"), ::testing::SizeIs(2)) << "each error context that does not parse";
}

TEST_F(OLComPackageTest, ThePreviousVersionIsZeroAndTodayUntilTheServerSaysOtherwiseAndIsKept) {
  const nlohmann::json first = OLComPackage::buildHeaders();
  EXPECT_EQ(first["$pr_ve"], "0");
  EXPECT_EQ(first["$ud_da"], olcommon::OLUtils::dateString());
  EXPECT_EQ(first["sdk_version"], "7.2.5");
  EXPECT_EQ(first["pro_ver"], "1.0.0");
  EXPECT_FALSE(first.contains("secret"));
  EXPECT_EQ(OLConfigureCache::objectWithKey("OLAppPreVersion"), "0");
  // Taken from the cache, so the comparison still holds after the clock has moved on.
  const nlohmann::json firstDate = *OLConfigureCache::objectWithKey("OLAppPreVersionDate");

  // Three days on, today's date would differ from the stored one, so a date made anew would be
  // noticed.
  advance(3 * 86400);
  OLConfigureCache::setObject("abc", "asecret");
  // Only one of the two list versions is stored, which shows that each is looked up by itself.
  OLConfigureCache::setObject("9f0e", "ekv_bl_ver");
  MetrovaApp::sharedInstance().setScenarioType(1);
  const nlohmann::json later = OLComPackage::buildHeaders();
  EXPECT_EQ(later["$ud_da"], firstDate) << "the cached date is kept";
  EXPECT_EQ(later["secret"], olcommon::OLUtils::md5("abc"));
  EXPECT_EQ(later["$ekv_bl_ver"], "9f0e");
  EXPECT_FALSE(later.contains("$ekv_wl_ver"));
  EXPECT_EQ(later["vertical_type"], 1);

  useBuilder();
  // The cache still holds "0" and the first date here, so these values prove that the imprint goes
  // first.
  builder_->imprint = {{"pr_ve", "3.1.0"}, {"ud_da", "2025-06-01"}};
  const nlohmann::json served = OLComPackage::buildHeaders();
  EXPECT_EQ(served["$pr_ve"], "3.1.0");
  EXPECT_EQ(served["$ud_da"], "2025-06-01");
}

TEST_F(OLComPackageTest, ANewDateInTheLastDaysOfDecemberKeepsItsCalendarYear) {
  // 29 December 2025, 10:00 on the device (GMT+8): its week already belongs to 2026.
  static_cast<device::VirtualClock&>(device_->clock())
      .set(device::Clock::TimePoint(std::chrono::seconds(1766973600)));
  // A year counted by weeks would give 2026-12-29.
  EXPECT_EQ(OLComPackage::generateNewPreVersionDate(), "2025-12-29");
  // Nothing is cached yet, so the header has to make a new date and gets the same one.
  EXPECT_EQ(OLComPackage::buildHeaders()["$ud_da"], "2025-12-29");
}

// No rows are given and there is a body all the same, unlike with packageWithErrors.
TEST_F(OLComPackageTest, MetadataCarriesTheHeaderAndAnEmptyAnalyticsDictionary) {
  const nlohmann::json body = OLComPackage::packageMetadataWithExtHeadersData({{"st", "1"}});
  EXPECT_EQ(body["content"], (nlohmann::json{{"analytics", nlohmann::json::object()}}));
  EXPECT_EQ(body["header"]["st"], "1");
  // The built entries stay beside the merged one.
  EXPECT_EQ(body["header"]["$pr_ve"], "0");
}

}  // namespace
}  // namespace olanalytics
