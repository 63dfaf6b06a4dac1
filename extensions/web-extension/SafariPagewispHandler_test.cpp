/*
 * Drives the web extension from outside, through the extension host, and checks both the
 * completion status and the reply. The table-driven test prepares the app-group defaults, sends a
 * message and compares the answer. The input tests go below that level, with hand-made items that
 * hold no message, or send messages nested too deeply. The last fixture repeats the commands on a
 * device without an app-group container. Status and reply are checked separately because a missing
 * reply alone does not tell a completed request from an unanswered one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Brenvik/Util/RulesDirectory.h"
#include "extensions/testing/InstalledApp.h"
#include "platform/extension/ExtensionHost.h"
#include "platform/extension/SFExtensionMessageKey.h"
#include "platform/extension/WebExtensionHost.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using extension::RequestResult;
using nlohmann::json;

constexpr const char* kPagewisp = "com.Mirrowan.Brenvik.Pagewisp";

// The text is compared character for character, so key order and escaping in the expected strings
// matter.
json replyData(const std::string& text) { return {{"data", text}}; }

// One row of the table: setUp prepares the defaults before the message is sent, and status and
// reply are what must come back.
struct MessageCase {
  const char* name;
  json message;
  std::function<void(foundation::UserDefaults&)> setUp;
  RequestResult::Status status;
  std::optional<json> reply;  // the message of the reply item; absent: the item has no user info
};

// gtest finds this by argument-dependent lookup and prints the case name in failure messages.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

void nothingStored(foundation::UserDefaults&) {}

void storeRules(foundation::UserDefaults& defaults) {
  // The keys are stored out of alphabetical order and the link contains a slash, so the expected
  // reply shows both the sorting and the escaping: jumpAppStatus comes first and a/b is written as
  // a\/b.
  defaults.setObject({{"showMoreStatus", true}, {"jumpAppStatus", false}, {"link", "a/b"}}, "get_rules");
}

void raiseVersionThreeTimes(foundation::UserDefaults& defaults) {
  // Each pass reads the stored number back and adds one, so an absent entry goes 0, 1, 2, 3.
  for (int i = 0; i < 3; ++i) defaults.setInteger(defaults.integerForKey("rulesVersionNumber") + 1, "rulesVersionNumber");
}

// The rows fall into three groups. A known command with data gives completed and a reply; a
// textual command that is unknown or finds no dictionary gives completed without a reply; a
// malformed message, a "cmd" that is missing or not a text, or a value JSON cannot hold gives
// notCompleted. The malformed rows store rules too, so the missing reply cannot be blamed on empty
// defaults.
const MessageCase kMessageCases[] = {
    {"ping after three raises", {{"cmd", "ping"}}, raiseVersionThreeTimes, RequestResult::Status::completed,
     replyData(R"({"rules_version":3})")},
    {"ping before any raise", {{"cmd", "ping"}}, nothingStored, RequestResult::Status::completed,
     replyData(R"({"rules_version":0})")},
    {"ping with other entries", {{"cmd", "ping"}, {"extra", 1}}, raiseVersionThreeTimes,
     RequestResult::Status::completed, replyData(R"({"rules_version":3})")},
    {"tagit", {{"cmd", "tagit"}}, storeRules, RequestResult::Status::completed,
     replyData(R"({"rules_version":"w"})")},
    {"get_rules", {{"cmd", "get_rules"}}, storeRules, RequestResult::Status::completed,
     replyData(R"({"jumpAppStatus":false,"link":"a\/b","showMoreStatus":true})")},
    {"get_rules never stored", {{"cmd", "get_rules"}}, nothingStored, RequestResult::Status::completed, std::nullopt},
    {"get_rules not a dictionary", {{"cmd", "get_rules"}},
     [](foundation::UserDefaults& d) { d.setString("{}", "get_rules"); }, RequestResult::Status::completed,
     std::nullopt},
    {"get_rules that JSON cannot hold", {{"cmd", "get_rules"}},
     [](foundation::UserDefaults& d) { d.setObject({{"blob", json::binary({1, 2})}}, "get_rules"); },
     RequestResult::Status::notCompleted, std::nullopt},
    {"commands are case-sensitive", {{"cmd", "GET_RULES"}}, storeRules, RequestResult::Status::completed,
     std::nullopt},
    {"unknown command", {{"cmd", ""}}, storeRules, RequestResult::Status::completed, std::nullopt},
    {"no cmd", {{"command", "ping"}}, storeRules, RequestResult::Status::notCompleted, std::nullopt},
    {"cmd not a text", {{"cmd", 5}}, storeRules, RequestResult::Status::notCompleted, std::nullopt},
    {"cmd null", {{"cmd", nullptr}}, storeRules, RequestResult::Status::notCompleted, std::nullopt},
    {"empty message", json::object(), storeRules, RequestResult::Status::notCompleted, std::nullopt},
    {"message not a dictionary", json("ping"), storeRules, RequestResult::Status::notCompleted, std::nullopt},
    {"message an array", json::array({"cmd", "ping"}), storeRules, RequestResult::Status::notCompleted,
     std::nullopt},
    {"message null", nullptr, storeRules, RequestResult::Status::notCompleted, std::nullopt},
};

class WebExtensionTest : public extensions::testing::InstalledApp,
                         public ::testing::WithParamInterface<MessageCase> {};

TEST_P(WebExtensionTest, RepliesToNativeMessage) {
  const MessageCase& c = GetParam();
  std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::suite(brenvik::kAppGroupIdentifier);
  // Fatal, because setUp dereferences the suite on the next line.
  ASSERT_TRUE(defaults);
  c.setUp(*defaults);

  extension::NativeMessageReply reply = extension::sendNativeMessage(kPagewisp, c.message);
  EXPECT_EQ(reply.status, c.status);
  EXPECT_EQ(reply.message, c.reply);
}

INSTANTIATE_TEST_SUITE_P(Commands, WebExtensionTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) {
                           std::string name;
                           // gtest accepts only letters, digits and underscores in a parameter
                           // name, so "no cmd" becomes no_cmd. Two case names that differ only in
                           // punctuation would collide, and gtest requires unique names.
                           for (char ch : std::string(info.param.name)) name += std::isalnum(ch) ? ch : '_';
                           return name;
                         });

// Requests whose input is not a native message at all.
class WebExtensionInputTest : public extensions::testing::InstalledApp {
 protected:
  // Bypasses sendNativeMessage(), so a test can choose the input items themselves, including none.
  RequestResult::Status statusFor(std::vector<extension::NSExtensionItem> input) {
    return extension::performRequest(kPagewisp, extension::ExtensionPoint::webExtension, std::move(input)).status;
  }
  static extension::NSExtensionItem itemWith(std::optional<json> userInfo) {
    extension::NSExtensionItem item;
    item.setUserInfo(std::move(userInfo));
    return item;
  }
};

TEST_F(WebExtensionInputTest, LeavesRequestsWithoutAMessageUnanswered) {
  // In order: no item, an item without user info, user info that is an array, and an object whose
  // ping sits under a different key. Each is stopped by a different check in the handler's message
  // lookup.
  EXPECT_EQ(statusFor({}), RequestResult::Status::notCompleted);
  EXPECT_EQ(statusFor({itemWith(std::nullopt)}), RequestResult::Status::notCompleted);
  EXPECT_EQ(statusFor({itemWith(json::array({1}))}), RequestResult::Status::notCompleted);
  EXPECT_EQ(statusFor({itemWith(json{{"other", {{"cmd", "ping"}}}})}), RequestResult::Status::notCompleted);
  // Only the first item counts.
  EXPECT_EQ(statusFor({itemWith(std::nullopt), itemWith(json{{extension::SFExtensionMessageKey, {{"cmd", "ping"}}}})}),
            RequestResult::Status::notCompleted);
}

// Deeper than the platform's JSON limit a message is malformed: no reply, and no crash however
// deep it goes.
TEST_F(WebExtensionInputTest, LeavesMessagesNestedBeyondTheJSONLimitUnanswered) {
  auto pingNested = [](size_t depth) {  // the message itself is the first level
    // The message object is level one and the arrays add depth - 1 more: for 512 there are 511
    // brackets on each side, and the innermost array is level 512.
    return json::parse(R"({"cmd":"ping","x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}");
  };
  EXPECT_EQ(extension::sendNativeMessage(kPagewisp, pingNested(512)).status, RequestResult::Status::completed);
  // 513 is the first depth past the accepted 512; 100000 would expose code that recurses once per
  // level.
  for (size_t depth : {513, 100000}) {
    SCOPED_TRACE(depth);
    extension::NativeMessageReply reply = extension::sendNativeMessage(kPagewisp, pingNested(depth));
    EXPECT_EQ(reply.status, RequestResult::Status::notCompleted);
    EXPECT_EQ(reply.message, std::nullopt);
  }
}

TEST_F(WebExtensionInputTest, PagewispIsNotAContentBlocker) {
  // The same identifier is found at the webExtension point in the other tests, so notFound shows
  // that the lookup also depends on the extension point.
  EXPECT_EQ(extension::performRequest(kPagewisp, extension::ExtensionPoint::contentBlocker, {}).status,
            RequestResult::Status::notFound);
}

class WebExtensionWithoutContainerTest : public extensions::testing::InstalledApp {
 protected:
  WebExtensionWithoutContainerTest() : InstalledApp(extensions::testing::withoutAppGroupContainer()) {}
};

TEST_F(WebExtensionWithoutContainerTest, AnswersWithoutTheSuite) {
  // Confirms the premise: without it the null version below could not be put down to the missing
  // suite.
  ASSERT_FALSE(foundation::UserDefaults::suite(brenvik::kAppGroupIdentifier));

  extension::NativeMessageReply ping = extension::sendNativeMessage(kPagewisp, {{"cmd", "ping"}});
  EXPECT_EQ(ping.status, RequestResult::Status::completed);
  EXPECT_EQ(ping.message, replyData(R"({"rules_version":null})"));

  // This reply is a constant in the handler, so it is the same with or without the suite.
  extension::NativeMessageReply tagit = extension::sendNativeMessage(kPagewisp, {{"cmd", "tagit"}});
  EXPECT_EQ(tagit.message, replyData(R"({"rules_version":"w"})"));

  extension::NativeMessageReply rules = extension::sendNativeMessage(kPagewisp, {{"cmd", "get_rules"}});
  // The status is what separates this empty answer from a request that was dropped.
  EXPECT_EQ(rules.status, RequestResult::Status::completed);
  EXPECT_FALSE(rules.message);
}

}  // namespace
