// brenvik-device on a device routed to the collector that serves in-app messages from a messages
// file: what a person sees of a card and of a launch message, and what the service is told.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/MessageService.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::occurrences;
using device_tool_testing::placesInOrder;
using device_tool_testing::ToolRun;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Ne;

// Plays both sides of the exchange: the fixture holds the collector and the message service, and
// the tool's device is routed to them. Tests then compare what the tool prints with what the
// collector received.
class DeviceToolMessagesTest : public DeviceToolTest {
 protected:
  void SetUp() override {
    DeviceToolTest::SetUp();
    // The suffix makes this a sibling of the device's folder, not a part of it, so TearDown has to
    // remove it separately.
    folder_ = device_.string() + "-messages";
    fs::create_directories(folder_);
    // The pictures are plain text, not image data; the tests check only the addresses under which
    // they are shown.
    std::ofstream(folder_ / "card.png") << "card picture";
    std::ofstream(folder_ / "launch.png") << "launch picture";
    // The "home" key is the name that "inapp card home" asks for. The stream is a temporary,
    // closed at the end of the statement, so the file is complete when fromFile reads it.
    std::ofstream(folder_ / "messages.json") << nlohmann::json{
        {"launch", {{"msg_id", "launch-1"}, {"msg_type", 0},
                    {"msg_info", {{"display_button", 1}, {"image", {{"imageurl", "launch.png"}}}}}}},
        {"cards", {{"home", {{"msg_id", "card-1"}, {"msg_type", 2},
                             {"msg_info", {{"image", {{"imageurl", "card.png"}, {"action_type", "close"}}}}}}}}}};
    auto messages = olcommon::testing::MessageService::fromFile(folder_ / "messages.json",
                                                                olcommon::testing::ServiceHosts::shipped().push);
    ASSERT_TRUE(messages) << messages.error().localizedDescription;
    messages.value().serveOn(collector_);

    // The collector signs with its own authority, which the device must be told to trust, and the
    // certificate has to be on disk before the trust command names it.
    std::ofstream(folder_ / "collector-ca.pem") << collector_.authorityPEM();
    ASSERT_EQ(tool("route '*' " + collector_.endpoint()).status, 0);
    ASSERT_EQ(tool("trust '" + (folder_ / "collector-ca.pem").string() + "'").status, 0);
    ASSERT_EQ(tool("safari enable all").status, 0);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    DeviceToolTest::TearDown();
  }
  // The statistics reports the service received for a message.
  std::vector<nlohmann::json> reportsOf(const std::string& msgId) const {
    std::vector<nlohmann::json> reports;
    for (const auto& request : collector_.requests()) {
      // With exceptions off, a body that is no JSON parses to a discarded value. is_object() is
      // then false and stops the condition before value(), which throws on anything but an object.
      nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
      if (request.path == "/admsg/v2/stats" && body.is_object() && body.value("msg_id", "") == msgId) {
        reports.push_back(body);
      }
    }
    return reports;
  }

  fs::path folder_;
  olcommon::testing::Collector collector_;
};

TEST_F(DeviceToolMessagesTest, ACardShowsWithTheScreenAndClosesWithItsButton) {
  const std::string picture = "image https://push.ostrel.brenvik.test/pictures/card.png";
  ToolRun card = tool("inapp card home");
  ASSERT_EQ(card.status, 0) << card.output;
  EXPECT_THAT(placesInOrder(card.output, {"> inapp card home\n", "overlay shown: " + picture, "\nscreen ",
                                          "\n" + picture + "\nbutton #cardClose\n"}),
              Each(Ne(std::string::npos)))
      << card.output;

  // The card takes the taps, and says how it goes.
  ToolRun closed = runShell("inapp card home\ntap Filter_TabBar\ntap cardClose\n");
  ASSERT_EQ(closed.status, 2) << closed.output;
  EXPECT_THAT(placesInOrder(closed.output, {"Brenvik: line 2: tap Filter_TabBar: \"Filter_TabBar\" is covered by ",
                                            "; close it first: tap cardClose\n", "> tap cardClose\n",
                                            "overlay removed\n", "\nscreen "}),
              Each(Ne(std::string::npos)))
      << closed.output;
  // Searches only past the echoed command, since the card's button is rightly listed before it is
  // closed.
  EXPECT_EQ(closed.output.find("button #cardClose", closed.output.find("> tap cardClose\n") + 20),
            std::string::npos)
      << closed.output;
  const std::vector<nlohmann::json> reports = reportsOf("card-1");
  // Both runs show the card, which makes two displays, and only the second closes it. The display
  // count is a number and the close count a text, and JSON comparison tells 1 from "1".
  ASSERT_EQ(reports.size(), 3u) << "a display at each launch, then the close";
  EXPECT_EQ(reports.front().value("num_display", nlohmann::json()), 1);
  EXPECT_EQ(reports.back().value("num_close", nlohmann::json()), "1");
}

// The seconds a timeline line holding `part` gives ("+1.0s  ..."); -1 without such a line.
double secondsOfLine(const std::string& text, const std::string& part) {
  // Goes back from the match to the start of its line; on the first line rfind gives npos, and
  // adding 1 wraps to 0. For "+1.0s  window hidden" stod reads "1.0" and stops at the "s". A line
  // without the leading "+" gives -1 too.
  const size_t at = text.find(part);
  if (at == std::string::npos) return -1;
  const size_t start = text.rfind('\n', at) + 1;
  return text.compare(start, 1, "+") == 0 ? std::stod(text.substr(start + 1)) : -1;
}

// The picture, new to the device, comes while the window waits for it (at once or at the next
// second), then shows with the skip button counting down for its display time.
TEST_F(DeviceToolMessagesTest, ALaunchMessageShowsForItsDisplayTimeAndIsReported) {
  ToolRun launch = tool("inapp launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  const std::string shown = "window changed: screen OLPADViewController, image Launchplaceholder, "
                            "image https://push.ostrel.brenvik.test/pictures/launch.png, button ";
  std::vector<std::string> timeline = {"> inapp launch\n",
                                       "+0.0s  window shown: screen OLPADViewController, image Launchplaceholder\n"};
  // Each part begins at the "s" that ends the time, so the order is checked here without fixing
  // the second. The first pass expects the button "5  跳过", the last "1  跳过".
  for (int left = 5; left >= 1; --left) timeline.push_back("s  " + shown + "\"" + std::to_string(left) + "  跳过\"\n");
  timeline.insert(timeline.end(), {"s  window hidden\n", "\nscreen BVHomeViewController\n"});
  EXPECT_THAT(placesInOrder(launch.output, timeline), Each(Ne(std::string::npos))) << launch.output;
  // Five changes for five countdown steps: no further redraw may slip in between them.
  EXPECT_EQ(occurrences(launch.output, "window changed"), 5u) << launch.output;
  const double first = secondsOfLine(launch.output, "5  跳过");
  EXPECT_THAT(first, AnyOf(0.0, 1.0)) << launch.output;
  // Later times are measured from the first countdown step. If that shows at 1.0, the button reads
  // 1 at 5.0 and the window hides at 6.0.
  EXPECT_EQ(secondsOfLine(launch.output, "1  跳过"), first + 4) << launch.output;
  EXPECT_EQ(secondsOfLine(launch.output, "window hidden"), first + 5) << launch.output;

  // Has to be fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(reportsOf("launch-1").empty());
  EXPECT_EQ(reportsOf("launch-1").front().value("num_display", nlohmann::json()), 1);
}

}  // namespace
