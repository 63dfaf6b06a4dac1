/*
 * Sends debug events through their public entry and reads what reached a recording envelope
 * builder. One test looks at the arguments of a single envelope, the other moves the test's clock
 * to find the edge of the gap. Each event is queued, so the queue is drained before the calls are
 * counted.
 */
#include "OLAnalytics/Core/internal/DebugEvents.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/OLComEvent/OLComDebugEvent.h"
#include "OLAnalytics/testing/AnalyticsTest.h"

namespace olanalytics {
namespace {

using nlohmann::json;
using ::testing::SizeIs;

class DebugEventsTest : public testing::AnalyticsTest {
 protected:
  DebugEventsTest() { useBuilder(); }
  static void debugEvent(const std::string& id, const json& attributes = json::object()) {
    OLComDebugEvent::sharedInstance().onDebugEvent(id, attributes, {{"unused", 1}}, "/debug/path");
  }
  std::vector<olcommon::testing::RecordingEnvelopeBuilder::Call> built() const {
    return builder_->callsNamed("buildEnvelopeWithHeader");
  }
};

TEST_F(DebugEventsTest, AnEventGoesAtOnceInAnEnvelopeOfItsOwn) {
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  drain();
  debugEvent("probe", {{"step", 2}});
  drain();
  ASSERT_THAT(built(), SizeIs(1));
  // The arguments are in the order of the call: header, content, path, envelope type and library
  // version.
  const json arguments = built()[0].arguments;
  const json& events = arguments[1]["analytics"]["ekv"][0][engine()->sessionID()];
  ASSERT_THAT(events, SizeIs(1));
  EXPECT_EQ(events[0]["id"], "probe");
  EXPECT_EQ(events[0]["step"], 2);
  EXPECT_EQ(events[0]["ds"], 0);
  EXPECT_TRUE(events[0]["ts"].is_number_unsigned());
  EXPECT_EQ(arguments[0]["sdk_version"], "7.2.5") << "the report's header";
  EXPECT_FALSE(arguments[0].contains("unused")) << "the event's header is not used";
  EXPECT_EQ(arguments[2], "/debug/path");
  EXPECT_EQ(arguments[3], "v");
  EXPECT_EQ(arguments[4], "7.2.5");
}

TEST_F(DebugEventsTest, AnEventSoonerThan501MsAfterTheOneBeforeIsDropped) {
  debugEvent("a");
  drain();
  advance(0.5);
  debugEvent("b");
  drain();
  EXPECT_THAT(built(), SizeIs(1)) << "500 ms apart";
  // This is 501 ms after "b" and 1001 after "a". It passes because the dropped "b" moved the mark
  // to its own time and the wait is counted from there.
  advance(0.501);
  debugEvent("c");
  drain();
  EXPECT_THAT(built(), SizeIs(2)) << "501 ms apart";

  advance(1);
  debugEvent("d", {{"ts", 1}});  // a reserved attribute
  debugEvent("_$!deep_link");
  drain();
  EXPECT_THAT(built(), SizeIs(2));
  // No time passes after the two refused events, so "e" would be dropped had either of them moved
  // the mark; it is measured from "c", a second earlier.
  debugEvent("e");
  drain();
  EXPECT_THAT(built(), SizeIs(3)) << "refused events do not restart the gap";
}

}  // namespace
}  // namespace olanalytics
