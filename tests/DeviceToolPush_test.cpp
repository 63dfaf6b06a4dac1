// brenvik-device and push notifications: the launch's registration and token, a new token, a
// recall, and the push reports as the upload service receives them.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/Collector.h"
#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;
using ::testing::HasSubstr;
using ::testing::Not;

// Follows the app's push state through what the tool prints, from a new device's first launch to
// the reports an upload service receives. The tool shows a device token as hex while the app's
// defaults hold it as base64, so the helper here turns digit pairs into bytes and encodes them:
// "00ff10" is three bytes and gives "AP8Q", and an odd last digit is dropped. The other helpers
// cut the token out of the status text, count matches and read one stored default. The last test
// routes every host to a local collector before the first launch, because that launch already
// registers.
std::string base64OfHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return olcommon::OLUtils::encodeBase64(bytes);
}

// The token line of `notifications`.
std::string tokenOf(const std::string& status) {
  // The 6 is the length of "token ". A device without a token gives "none", and "" means that the
  // text has no such line at all.
  const std::size_t at = status.find("token ");
  return at == std::string::npos ? "" : status.substr(at + 6, status.find('\n', at) - at - 6);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

class DeviceToolPushTest : public DeviceToolTest {
 protected:
  // The value the app's defaults hold under `key`, as JSON; "" when they hold none. A `defaults`
  // that fails or answers no JSON is a failure of its own, not an absent key.
  std::string stored(const std::string& key) {
    // EXPECT is used because gtest's fatal ASSERT macros work only in functions that return void.
    const ToolRun run = tool("defaults " + key);
    EXPECT_EQ(run.status, 0) << run.output;
    // Has to come before the parse, since this answer is not JSON and would otherwise be reported
    // as a failure.
    if (run.output == "(no value)\n") return "";
    // With exceptions turned off a bad answer comes back as a discarded value, so the failure can
    // show the text instead of throwing.
    const nlohmann::json value = nlohmann::json::parse(run.output, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << "defaults " << key << " answered: " << run.output;
    // dump() keeps the quotes around a string, which is why callers add them to the value they
    // expect.
    return value.is_discarded() ? "" : value.dump();
  }
};

TEST_F(DeviceToolPushTest, ALaunchOnANewDeviceAsksRegistersAndStoresTheToken) {
  EXPECT_EQ(tool("notifications").output,
            "authorization not-determined\nregistered no\ntoken none\nbadge 0\n");
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  const std::string status = tool("notifications").output;
  EXPECT_THAT(status, HasSubstr("authorization authorized alert badge sound\nregistered yes\n"));
  const std::string token = tokenOf(status);
  // 64 hex digits are 32 bytes. This stops the test before a status of "none" could reach the
  // conversion below, where stoi would throw.
  ASSERT_EQ(token.size(), 64u) << status;
  EXPECT_EQ(stored("kNotivoUserDefaultKeyForDeviceToken"), "\"" + base64OfHex(token) + "\"")
      << "the device log:\n" << tool("log").output;

  // Sixty-four times 'b' is valid hex of the same length as a real token.
  const std::string next(64, 'b');
  ASSERT_EQ(tool("notifications token " + next).status, 0);
  EXPECT_EQ(tokenOf(tool("notifications").output), next);
  EXPECT_EQ(stored("kNotivoUserDefaultKeyForDeviceToken"), "\"" + base64OfHex(next) + "\"");
  // Compares with the token taken from the first launch, so it has to be read before the new one
  // is set.
  EXPECT_EQ(stored("kNotivoUserDefaultKeyForOldDeviceToken"), "\"" + base64OfHex(token) + "\"")
      << "the new token keeps the old one";
}

// Deleting the app deletes its notifications, its permission, its token and a held registration
// error: the next installation is asked for permission again and registers anew.
TEST_F(DeviceToolPushTest, AnUninstallRemovesTheAppsNotificationStateAndTheNextInstallationIsAskedAgain) {
  ASSERT_EQ(runScript("background\nnotify --id n1 {\"aps\": {\"alert\": \"one\", \"badge\": 2}}\n").status, 0);
  ASSERT_EQ(tool("notifications fail 'no service'").status, 0);
  const std::string before = tool("notifications").output;
  // These two checks come first because the "not there" checks at the end would prove nothing on a
  // device that never held the error or the notification.
  ASSERT_THAT(before, HasSubstr("registration error \"no service\""));
  ASSERT_THAT(before, HasSubstr("delivered n1 one\n"));

  ASSERT_EQ(tool("uninstall").status, 0);
  EXPECT_EQ(tool("notifications").output, "authorization not-determined\nregistered no\ntoken none\nbadge 0\n");
  ASSERT_EQ(tool("launch").status, 0);
  const std::string after = tool("notifications").output;
  EXPECT_THAT(after, HasSubstr("authorization authorized alert badge sound\nregistered yes\ntoken "));
  EXPECT_THAT(after, Not(HasSubstr("registration error")));
  EXPECT_THAT(after, Not(HasSubstr("delivered")));
  EXPECT_NE(tokenOf(after), tokenOf(before)) << "a new installation is given a new token";
}

TEST_F(DeviceToolPushTest, ARecallWithdrawsExactlyWhatItNamesAndCompletesOnce) {
  // Three notify lines should give three completions, one newData and two noData. The recall names
  // n1 only, and n2 has no badge of its own.
  ToolRun run = runScript(
      "background\n"
      "notify --id n1 {\"aps\": {\"alert\": \"one\", \"badge\": 2}, \"d\": \"m1\"}\n"
      "notify --id n2 {\"aps\": {\"alert\": {\"body\": \"two\"}}, \"d\": \"m2\"}\n"
      "notify {\"aps\": {\"recall\": \"n1\"}, \"d\": \"m3\"}\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(count(run.output, "fetch-completion {\"result\":\"newData\"}"), 1u) << run.output;
  EXPECT_EQ(count(run.output, "fetch-completion {\"result\":\"noData\"}"), 2u) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("called again")));
  // The badge line is followed directly by n2, so n1 is gone, while the 2 that n1 set is still
  // there.
  EXPECT_THAT(tool("notifications").output, HasSubstr("badge 2\ndelivered n2 two\n"));

  ASSERT_EQ(tool("launch").status, 0);
  EXPECT_THAT(tool("notifications").output, HasSubstr("badge 0\n")) << "becoming active clears the badge";
}

TEST_F(DeviceToolPushTest, BadInputEndsWithStatusTwo) {
  // "xyz" is not hex; "abc" is, but has an odd number of digits and so cannot be whole bytes.
  for (const char* command : {"notifications token xyz", "notifications token abc", "launch --notification '{'",
                               "notify --id", "notifications maybe"}) {
    ToolRun run = tool(command);
    EXPECT_EQ(run.status, 2) << command << ": " << run.output;
  }
  // The brackets balance, so depth is the only fault: 600 arrays inside an object against a limit
  // of 512. The text is 8 + 1200 + 1 = 1209 bytes long, and the message quotes the first 100 of
  // them and then the full size.
  const std::string deep = "{\"aps\": " + std::string(600, '[') + std::string(600, ']') + "}";
  ToolRun run = tool("launch --notification '" + deep + "'");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_THAT(run.output, HasSubstr("launch --notification takes a JSON object, not '" + deep.substr(0, 100) + "...' of " +
                                    std::to_string(deep.size()) + " bytes (JSON nesting deeper than 512 levels)"));
}

TEST_F(DeviceToolPushTest, TheRegisterAndAClickReachTheUploadServiceOnTheirPushPaths) {
  olcommon::testing::Collector collector;
  const fs::path root = device_.string() + "-collector.pem";
  std::ofstream(root) << collector.authorityPEM();
  ASSERT_EQ(tool("route '*' " + collector.endpoint()).status, 0);
  ASSERT_EQ(tool("trust '" + root.string() + "'").status, 0);
  fs::remove(root);

  // The first launch brings the registration, the second opens the app from notification m1 and
  // brings the click.
  ASSERT_EQ(tool("launch").status, 0);
  ASSERT_EQ(tool("launch --notification '{\"d\": \"m1\", \"aps\": {\"alert\": \"hi\"}}'").status, 0);
  std::vector<std::string> push;
  for (const olcommon::testing::CollectedRequest& request : collector.requests()) {
    // The collector stands in for every host, so requests on other paths are skipped.
    if (request.path.find("olpx_push") == std::string::npos) continue;
    push.push_back(request.path);
    // Fatal on purpose: the lines below read the envelope's value, which exists only if it was
    // decoded.
    ASSERT_TRUE(request.envelope) << request.envelope.error().localizedDescription;
    EXPECT_TRUE(request.envelope.value().sound()) << olcommon::testing::describeRequest(request);
    const nlohmann::json body = nlohmann::json::parse(request.envelope.value().text);
    EXPECT_EQ(body["header"]["p_sdk_v"], "3.3.1") << request.envelope.value().text;
    // The service is sent the token as 64 characters, not in the shorter base64 form kept in the
    // defaults.
    if (request.path.ends_with("olpx_push_register")) {
      EXPECT_EQ(body["push"][0]["device_token"].get<std::string>().size(), 64u);
    }
    if (request.path.ends_with("olpx_push_logs")) {
      EXPECT_EQ(body["push"][0]["msg_id"], "m1");
    }
  }
  // The checks in the loop run only for requests that arrived, so these two make sure that both
  // kinds did.
  EXPECT_THAT(push, ::testing::Contains(::testing::EndsWith("/olpx_push_register")));
  EXPECT_THAT(push, ::testing::Contains(::testing::EndsWith("/olpx_push_logs")));
}

}  // namespace
