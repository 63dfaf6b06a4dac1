// brenvik-device on a device routed to the upload collector: what the client library sends.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/testing/Collector.h"
#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;
using ::testing::ElementsAre;
using ::testing::Optional;
using ::testing::StartsWith;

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

  olcommon::testing::Collector collector_;
};

TEST_F(DeviceToolUploadsTest, AFirstLaunchActivatesAndSendsTheDeviceInformationBeforeItReturns) {
  routeToCollector();
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;

  // The push library's launch and register reports wait as rows until the activation, then go to
  // their own paths, oldest first.
  EXPECT_THAT(pathsOf(requestsOf(true)), ElementsAre("/olpx_push_launch", "/olpx_push_register"));
  const std::vector<olcommon::testing::CollectedRequest> requests = requestsOf(false);
  ASSERT_THAT(pathsOf(requests), ElementsAre("/zcfg", "/unify_logs"));
  EXPECT_EQ(requests[0].host, "ulogs.ostrel.brenvik.test");
  EXPECT_EQ(requests[0].header("Content-Type"), "ut/z");
  // The app version joins the kinds once the header has it, which the push reports' envelopes,
  // built beside it, may give it first.
  EXPECT_THAT(requests[1].header("Content-Type"), Optional(StartsWith("ut/i")));
  for (const olcommon::testing::CollectedRequest& request : requests) {
    ASSERT_TRUE(request.envelope) << request.envelope.error().localizedDescription;
    EXPECT_TRUE(request.envelope.value().sound()) << olcommon::testing::describeRequest(request);
  }
  EXPECT_NE(requests[1].envelope.value().text.find("\"inner\""), std::string::npos) << requests[1].envelope.value().text;
  EXPECT_EQ(tool("envelopes").output, "(no envelope files)\nuc.db: 0 rows\n");

  ASSERT_EQ(tool("launch").status, 0);
  EXPECT_THAT(pathsOf(requestsOf(false)), ElementsAre("/zcfg", "/unify_logs", "/unify_logs"))
      << "activated: the device information alone";
  EXPECT_EQ(requestsOf(true).size(), 2u) << "the push reports were sent today";
  EXPECT_THAT(requestsOf(false).back().header("Content-Type"), Optional(StartsWith("ut/i")))
      << "the device information, with the app version once the header has it";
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
  ASSERT_THAT(paths(), ElementsAre("/zcfg", "/unify_logs"));
  for (const olcommon::testing::CollectedRequest& request : collector_.requests()) {
    ASSERT_TRUE(request.envelope) << request.envelope.error().localizedDescription;
    EXPECT_TRUE(request.envelope.value().sound()) << olcommon::testing::describeRequest(request);
  }
  EXPECT_EQ(tool("envelopes").output, "(no envelope files)\nuc.db: 0 rows\n");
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
