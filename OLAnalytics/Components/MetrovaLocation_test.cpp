/*
 * Sets positions through the public Metrova calls and checks them in two places: the fields of the
 * shared object and the location column of the stored session row. The second test needs a running
 * session, because a session's stop is what moves the position into a row and clears it.
 */
#include "OLAnalytics/Components/MetrovaLocation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLLocation.h"
#include "OLCommon/OLUtils.h"
#include "platform/location/LocationService.h"

namespace olanalytics {
namespace {

using ::testing::SizeIs;

class MetrovaLocationTest : public testing::AnalyticsTest {
 protected:
  static MetrovaLocation::Fix fields() {
    const MetrovaLocation& shared = MetrovaLocation::sharedInstance();
    return {shared.latitude(), shared.longitude(), shared.gps_time()};
  }
  // Ends the running session as the app's resign does; the locations stored with it.
  nlohmann::json endSession() {
    // The id is read before the stop because the row is looked up by it afterwards; the stop is
    // queued, so the drain must come before the load.
    const std::string sid = engine()->sessionID();
    MetrovaSession::sharedInstance().appInactivate(nullptr);
    drain();
    const StoreRow row = OLUaDB::sharedInstance().loadSdTable(sid).value().at(0);
    return row["location"].is_string() && !row["location"].get<std::string>().empty()
               ? nlohmann::json::parse(row["location"].get<std::string>())
               : nlohmann::json();
  }
};

TEST_F(MetrovaLocationTest, ACoordinateOfZeroIsRefusedAndALaterOneSetsAllThreeFields) {
  Metrova::setLatitude(0, 121.5);
  Metrova::setLatitude(31.2, 0);
  EXPECT_THAT(linesOf("analytics_init_error1"), SizeIs(2));
  EXPECT_EQ(fields().latitude, 0);
  EXPECT_EQ(fields().longitude, 0);
  EXPECT_EQ(fields().gps_time, 0);

  advance(3);
  // The test clock stands still between this read and the set, so the two times can be compared
  // for equality.
  const auto now = static_cast<double>(olcommon::OLUtils::UTCIntervalMS());
  Metrova::setLatitude(31.2, 121.5);
  EXPECT_EQ(fields().latitude, 31.2);
  EXPECT_EQ(fields().longitude, 121.5);
  EXPECT_EQ(fields().gps_time, now);
}

TEST_F(MetrovaLocationTest, ASessionStopTakesTheLocationIntoItsRowOnce) {
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  drain();
  // This position is refused and leaves the fix empty, so the array below holds one entry, the
  // second position.
  Metrova::setLatitude(0, 121.5);
  ASSERT_TRUE(olcommon::OLUtils::loadSysFramework(location::kLocationFramework));
  Metrova::setLocation(olcommon::OLLocation::olCreateCLLocationWithLatitude(31.25, 121.5));
  // Taken before the stop, which resets the field to 0.
  const auto ts = static_cast<std::int64_t>(fields().gps_time);

  EXPECT_EQ(endSession(), nlohmann::json::array({{{"lat", 31.25}, {"lng", 121.5}, {"ts", ts}}}));
  EXPECT_EQ(fields().latitude, 0) << "cleared by the stop";
  EXPECT_EQ(fields().gps_time, 0);

  // The status is paused after the stop, so this begins a second session with a new id and no fix
  // to take.
  MetrovaSession::sharedInstance().appActivate(nullptr);
  drain();
  EXPECT_EQ(endSession(), nlohmann::json()) << "the next session has no location of its own";
}

}  // namespace
}  // namespace olanalytics
