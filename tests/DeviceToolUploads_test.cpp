// brenvik-device on a device routed to the upload collector: what the client library sends.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/testing/Collector.h"
#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

class DeviceToolUploadsTest : public DeviceToolTest {
 protected:
  // Routes the device to the collector and makes it trust the collector's root.
  void routeToCollector() {
    const fs::path root = device_.string() + "-collector.pem";
    std::ofstream(root) << collector_.authorityPEM();
    ASSERT_EQ(tool("route '*' " + collector_.endpoint()).status, 0);
    ASSERT_EQ(tool("trust '" + root.string() + "'").status, 0);
    fs::remove(root);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> found;
    for (const olcommon::testing::CollectedRequest& request : collector_.requests()) found.push_back(request.path);
    return found;
  }
  // The requests of the push library's reports, or all others. The two go out on separate upload
  // queues, so their order between them is not fixed.
  std::vector<olcommon::testing::CollectedRequest> requestsOf(bool push) const {
    std::vector<olcommon::testing::CollectedRequest> found;
    for (const olcommon::testing::CollectedRequest& request : collector_.requests()) {
      if ((request.path.find("/olpx_push_") == 0) == push) found.push_back(request);
    }
    return found;
  }
  static std::vector<std::string> pathsOf(const std::vector<olcommon::testing::CollectedRequest>& requests) {
    std::vector<std::string> found;
    for (const olcommon::testing::CollectedRequest& request : requests) found.push_back(request.path);
    return found;
  }
  // The content types of the requests from `first` on.
  static std::vector<std::string> contentTypesOf(const std::vector<olcommon::testing::CollectedRequest>& requests,
                                                 std::size_t first = 0) {
    std::vector<std::string> found;
    for (std::size_t i = first; i < requests.size(); ++i) found.push_back(requests[i].header("Content-Type").value_or(""));
    return found;
  }

  olcommon::testing::Collector collector_;
};

TEST_F(DeviceToolUploadsTest, AFirstLaunchActivatesAndSendsTheDeviceInformationBeforeItReturns) {
  routeToCollector();
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;

  // The push library's launch and register reports wait as rows until the activation, then go to
  // their own paths, oldest first.
  EXPECT_THAT(pathsOf(requestsOf(true)), ElementsAre("/olpx_push_launch", "/olpx_push_register"));
  // The activation, then the device information, the session start and, as the person leaves, the
  // session's report (the middle two in either order). The app version joins the device
  // information's kinds once the header has it, which the push reports' envelopes, built beside
  // it, may give it first.
  const std::vector<olcommon::testing::CollectedRequest> requests = requestsOf(false);
  ASSERT_THAT(pathsOf(requests), ElementsAre("/zcfg", "/unify_logs", "/unify_logs", "/unify_logs"));
  EXPECT_EQ(requests[0].host, "ulogs.ostrel.brenvik.test");
  EXPECT_THAT(contentTypesOf(requests), ElementsAre("ut/z", _, _, "ut/a3.2.0"));
  EXPECT_THAT(contentTypesOf(requests, 1), UnorderedElementsAre(StartsWith("ut/i"), "ut/ta", "ut/a3.2.0"));
  for (const olcommon::testing::CollectedRequest& request : requests) {
    ASSERT_TRUE(request.envelope) << request.envelope.error().localizedDescription;
    EXPECT_TRUE(request.envelope.value().sound()) << olcommon::testing::describeRequest(request);
  }
  const auto information = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.header("Content-Type").value_or("").starts_with("ut/i");
  });
  ASSERT_NE(information, requests.end());
  EXPECT_NE(information->envelope.value().text.find("\"inner\""), std::string::npos) << information->envelope.value().text;
  EXPECT_EQ(tool("envelopes").output, "(no envelope files)\nuc.db: 0 rows\n");

  ASSERT_EQ(tool("launch").status, 0);
  EXPECT_THAT(contentTypesOf(requestsOf(false), 4), UnorderedElementsAre("ut/i3.2.0", "ut/ta", "ut/a3.2.0"))
      << "activated: the device information, with the app version now, the new session's start and its report";
  EXPECT_EQ(requestsOf(true).size(), 2u) << "the push reports were sent today";
  EXPECT_EQ(tool("envelopes").output, "(no envelope files)\nuc.db: 0 rows\n");
}

TEST_F(DeviceToolUploadsTest, AFirstLaunchOfflineSendsEverythingOnceTheNetworkReturns) {
  routeToCollector();
  ASSERT_EQ(tool("network none").status, 0);
  ToolRun offline = tool("launch");
  ASSERT_EQ(offline.status, 0) << offline.output;
  EXPECT_THAT(paths(), ElementsAre());
  EXPECT_THAT(tool("envelopes").output, ::testing::HasSubstr("z=="))
      << "the activation envelope waits on the device";

  ToolRun online = runScript("network wifi\n");
  ASSERT_EQ(online.status, 0) << online.output;
  // Both launches' session starts, then the offline session's report at the next start and the
  // second session's as the person leaves.
  EXPECT_THAT(contentTypesOf(requestsOf(false), 1),
              UnorderedElementsAre(StartsWith("ut/i"), "ut/ta", "ut/ta", "ut/a3.2.0", "ut/a3.2.0"));
  for (const olcommon::testing::CollectedRequest& request : collector_.requests()) {
    ASSERT_TRUE(request.envelope) << request.envelope.error().localizedDescription;
    EXPECT_TRUE(request.envelope.value().sound()) << olcommon::testing::describeRequest(request);
  }
  EXPECT_EQ(tool("envelopes").output, "(no envelope files)\nuc.db: 0 rows\n");
}

// The screen turns with the running app alone: whatever came before, the device stands upright
// between runs, a launch starts in portrait, and the uploads carry the portrait resolution.
TEST_F(DeviceToolUploadsTest, ATurnedScreenStandsUprightAgainForTheFactsTheNextLaunchAndItsUploads) {
  routeToCollector();
  const auto screenSize = [&] { return nlohmann::json::parse(tool("device").output, nullptr, false)["screenSize"]; };
  const nlohmann::json upright = {390.0, 844.0};
  ASSERT_EQ(tool("rotate landscape-left").status, 0);
  EXPECT_EQ(screenSize(), upright);
  ToolRun turned = tool("rotate portrait");
  ASSERT_EQ(turned.status, 0) << turned.output;
  EXPECT_THAT(turned.output, HasSubstr("turned to portrait\nscreen "));
  EXPECT_EQ(screenSize(), upright);

  const std::size_t before = collector_.requests().size();
  ASSERT_EQ(tool("launch").status, 0);
  const std::vector<olcommon::testing::CollectedRequest> requests = collector_.requests();
  ASSERT_GT(requests.size(), before);
  std::size_t withResolution = 0;
  for (std::size_t i = before; i < requests.size(); ++i) {
    ASSERT_TRUE(requests[i].envelope) << requests[i].envelope.error().localizedDescription;
    const nlohmann::json body = nlohmann::json::parse(requests[i].envelope.value().text, nullptr, false);
    if (!body.is_object() || !body.contains("header") || !body["header"].contains("resolution")) continue;
    const nlohmann::json& resolution = body["header"]["resolution"];
    ++withResolution;
    EXPECT_EQ(resolution, "2532*1170") << requests[i].path;
  }
  EXPECT_GT(withResolution, 0u);
}

// The activation answer names a configuration: remote configuration hears of it though the answer
// may arrive before it is set up, and a fetch that failed is tried again at the next launch.
TEST_F(DeviceToolUploadsTest, TheActivationAnswersConfigurationIsFetchedOnTheFirstLaunchAndRetriedUntilStored) {
  collector_.answerNext(olcommon::testing::Answer::accepted({{"cfgfd", "1001@1,1"}, {"ucc", "cfg1@-@30@1"}}));
  routeToCollector();
  ASSERT_EQ(tool("launch").status, 0);
  const auto fetches = [&] {
    const std::vector<std::string> sent = paths();
    return std::count(sent.begin(), sent.end(), "/v1/fetch");
  };
  EXPECT_EQ(fetches(), 1) << ::testing::PrintToString(paths());

  // The service answered the fetch with no JSON: nothing stored, so the next launch asks again.
  ASSERT_EQ(tool("launch").status, 0);
  EXPECT_EQ(fetches(), 2) << ::testing::PrintToString(paths());
}

}  // namespace
