// The analytics records: their dictionaries, durations, archives and page lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Models/OLANError.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/Models/OLAggregatedValue.h"
#include "OLAnalytics/Models/OLComCountEvent.h"
#include "OLAnalytics/OLComEvent/OLComEventFactory.h"
#include "OLAnalytics/testing/AnalyticsTest.h"

namespace olanalytics {
namespace {

using ::testing::ElementsAre;

// The base fixture supplies engine() and advance(), through which the tests below reach the
// session and move the clock.
class RecordsTest : public testing::AnalyticsTest {};

TEST_F(RecordsTest, DictionariesHoldWhatIsSet) {
  OLComCountEvent labelled;
  // The duration 0 and the pairing key are passed to show that neither gets into the dictionary.
  OLComEventFactory::countEvent(labelled, "tap", "block_ads", {{"k", "v"}}, 0, "key");
  const nlohmann::json dictionary = labelled.olComEventDic();
  EXPECT_EQ(dictionary["id"], "tap");
  EXPECT_EQ(dictionary["tap"], "block_ads") << "the label under the event id";
  EXPECT_EQ(dictionary["k"], "v");
  EXPECT_EQ(dictionary["ds"], 0);
  EXPECT_FALSE(dictionary.contains("du")) << "no duration";
  EXPECT_FALSE(dictionary.contains("key"));
  // Compares text and not numbers, because 1000 and 1000.0 are equal as JSON values but print
  // differently. The clock must stand still between making the record and this line.
  EXPECT_EQ(dictionary["ts"].dump(), std::to_string(olcommon::OLUtils::UTCIntervalMS())) << "whole milliseconds";
  EXPECT_EQ(labelled.session_id, engine()->sessionID());

  OLComCountEvent timed;
  OLComEventFactory::gameEvent(timed, "level", nlohmann::json::object(), 1500);
  // A negative hws shows the signed packing: 1 * 65536 - 1 = 65535.
  timed.hws = -1;
  timed.sws = 1;
  EXPECT_EQ(timed.type, "gkv");
  EXPECT_EQ(timed.olComEventDic()["du"], 1500);
  EXPECT_EQ(timed.olComEventDic()["ds"], 65535);
  // The size catches any stray field; this event has no label and no values to add more.
  EXPECT_EQ(timed.olComEventDic().size(), 5u) << "id, ts, pn, ds, du";

  OLComCalculationEvent counted;
  OLComEventFactory::calculationEvent(counted, "buy", nlohmann::json::object(), "");
  EXPECT_FALSE(counted.olComEventDic().contains("__ct__"));
  // Set after the first dictionary was taken: each call builds a new one from the present fields.
  counted.ct = "3";
  EXPECT_EQ(counted.olComEventDic()["__ct__"], "3");
}

TEST_F(RecordsTest, AnEndTakesItsTimeFromACountEndOrFromNow) {
  OLComCountEvent begun;
  // Two seconds between the two constructions give the 2000 ms expected below.
  advance(2);
  OLComCountEvent end;
  begun.updateDuWithEndEvent(end);
  EXPECT_EQ(begun.du, 2000);
  advance(1);
  // Zero fails the ts > 0 test, so the clock decides: 2 + 1 seconds since the begin give 3000.
  end.ts = 0;
  begun.updateDuWithEndEvent(end);
  EXPECT_EQ(begun.du, 3000) << "an end without a time: now";
  // The clock has not moved since the last check, so measuring up to now gives 3000 again.
  begun.updateDuWithEndEvent(OLANError());
  EXPECT_EQ(begun.du, 3000) << "not a count event: now";
}

TEST_F(RecordsTest, ArchivesKeepTheirFields) {
  OLANTerminate terminate(60000);
  terminate.pageViews = {"a"};
  terminate.gps_time = 7;
  // Starts with duration 0 and no pages, so the values checked below must come from the archive.
  OLANTerminate decoded;
  decoded.initWithCoder(terminate.encodeWithCoder());
  EXPECT_EQ(decoded.duration, 60000);
  EXPECT_EQ(decoded.ts, terminate.ts);
  EXPECT_EQ(decoded.pageViews, nlohmann::json::array({"a"}));
  EXPECT_EQ(decoded.gps_time, 7);
  // A time alone is no location fix, since latitude and longitude are still 0.
  EXPECT_FALSE(decoded.hasGPSInfo());
  // The size shows that session id, type and label are not archived.
  EXPECT_EQ(OLANError().encodeWithCoder().size(), 2u) << "self.ts and self.context";
}

TEST_F(RecordsTest, PageListsOfASessionOnlyGrow) {
  ASSERT_TRUE(OLANTerminate::addPage(nlohmann::json::array({{"首页", 1200.0, 1000}}), false).ok());
  // The string is neither array nor object, so it is dropped while the page beside it is kept and
  // the call succeeds.
  ASSERT_TRUE(OLANTerminate::addPage(nlohmann::json::array({{"设置页", 300, 2000}, "not a page"}), false).ok());
  // An automatic page goes to its own column and leaves the two manual ones alone.
  ASSERT_TRUE(OLANTerminate::addPage(nlohmann::json::array({{{"page_name", "auto"}, {"duration", 5}, {"ts", 9}}}), true).ok());
  ASSERT_TRUE(OLANTerminate::addPage(nlohmann::json::object(), true).ok()) << "not a list: nothing";
  const StoreRow row = OLUaDB::sharedInstance().loadPageTable(engine()->sessionID()).value().at(0);
  // Parsed before comparing, so the order of keys in the stored text does not matter.
  EXPECT_EQ(nlohmann::json::parse(row["page"].get<std::string>()),
            nlohmann::json::parse(R"([{"page_name":"首页","duration":1200,"type":1,"ts":1000},
                                      {"page_name":"设置页","duration":300,"type":1,"ts":2000}])"));
  // Compared as text: nlohmann::json sorts object keys by default, so "duration" comes before
  // "page_name".
  EXPECT_EQ(row["autopage"], R"([{"duration":5,"page_name":"auto","ts":9,"type":0}])");
}

TEST_F(RecordsTest, AggregatedValuesKeepTheEightMostRecentLabels) {
  OLAggregatedValue value;
  // Two marks in a row give an empty label, which is kept here although addLabels ignores one.
  value.setLabelsWithString("a!b!!c");
  EXPECT_THAT(value.labels, ElementsAre("a", "b", "", "c"));
  value.setLabelsWithString("");
  EXPECT_TRUE(value.labels.empty());
  for (const char* label : {"1", "2", "3", "4", "5", "6", "7", "8"}) value.addLabels(label);
  // A held label moves to the end without a ninth entry, so "1" is not pushed out.
  value.addLabels("2");
  value.addLabels("");
  EXPECT_THAT(value.labels, ElementsAre("1", "3", "4", "5", "6", "7", "8", "2"));
  // A ninth distinct label drops the first in the list, "1".
  value.addLabels("9");
  EXPECT_THAT(value.labels, ElementsAre("3", "4", "5", "6", "7", "8", "2", "9"));
}

}  // namespace
}  // namespace olanalytics
