/*
 * Drives click and device token reports through the push component with a fake envelope builder
 * that can be told to fail, then compares the cached facts, the built envelopes and the log lines.
 * A report is first kept in a cache, an envelope is asked for, and the cached entry goes away once
 * its envelope is built, so a failed build shows up as an entry still waiting. Work runs on
 * queues, so a test must drain them before it looks at results. The cases cover the event path,
 * the direct path and the legacy path in which the dispatcher asks for data under a size budget.
 */
#include "Notivo/OLPComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/LegacyPushReports.h"
#include "Notivo/internal/PushCaches.h"
#include "Notivo/testing/PushTest.h"

namespace notivo {
namespace {

using internal::kClickCacheKey;
using internal::kDeviceTokenCacheKey;

// Log lines are looked up by their format, so this text must match the component's format
// character for character, or the lookups find no lines.
constexpr const char* kBuildFailedLine = "The push envelope (%@) was not built, exception %@: %@.";

// Adds two shortcuts to the shared push fixture: one reduces click records to short comparable
// strings, the other sends a click and waits for its effects.
class PushComponentTest : public testing::PushTest {
 protected:
  // The action is dumped as JSON, so the number 1 gives "m1/1" while the text "1" would give
  // m1/"1" with its quotes, and a changed type fails the comparison. Each record must hold both
  // keys, as reading a missing key of a const record is not allowed.
  static std::vector<std::string> clickKeys(const nlohmann::json& records) {
    std::vector<std::string> keys;
    for (const nlohmann::json& record : records) keys.push_back(record["msg_id"].get<std::string>() + "/" + record["action_type"].dump());
    return keys;
  }
  // Draining here lets the caller check the cache and the envelopes straight after the call.
  void click(const std::string& msgId, std::int64_t action) {
    OLPNetworkLogic::sendClickMsgId(msgId, action, 1000);
    drain();
  }
};

// Two clicks are the same only when both message id and action match: m1 with action 1 twice
// leaves one record, while m1 with action 0 is a second one.
TEST_F(PushComponentTest, ARepeatedClickIsCachedOnceAndAFailedReportGoesOutWithTheNext) {
  failBuilds(true);
  click("m1", 1);
  click("m1", 1);
  click("m1", 0);
  click("", 1);
  EXPECT_THAT(clickKeys(cached(kClickCacheKey)), ::testing::ElementsAre("m1/1", "m1/0"));
  // The repeated click adds no record but still asks for an envelope, so the clicks 1, 1 and 0 of
  // m1 account for the three attempts.
  ASSERT_EQ(pushEnvelopes().size(), 3u) << "no envelope for an empty message id";

  failBuilds(false);
  click("m2", 1);
  const nlohmann::json last = pushEnvelopes().back();
  EXPECT_EQ(last["path"], "olpx_push_logs");
  // The waiting clicks go before the new one, in the order they were made.
  EXPECT_THAT(clickKeys(last["push"]), ::testing::ElementsAre("m1/1", "m1/0", "m2/1"));
  EXPECT_EQ(last["header"]["p_sdk_v"], "3.3.1");
  EXPECT_TRUE(last["header"].contains("app_version"));
  EXPECT_TRUE(cached(kClickCacheKey).is_null()) << "sent clicks are removed";
}

// The token cache holds a single fact, not a list: the launch report for token b overwrites the
// register report for token a that was still waiting.
TEST_F(PushComponentTest, OnlyTheLastTokenFactWaitsUntilItsEnvelopeIsBuilt) {
  failBuilds(true);
  OLPComponent::sharedInstance().sendDeviceToken(hex('a'), "", "olpx_push_register");
  OLPComponent::sharedInstance().sendDeviceToken(hex('b'), hex('a'), "olpx_push_launch");
  drain();
  // The waiting fact is spelled "devicetoken" and carries its path under "url", unlike the
  // "device_token" of the record that is finally sent.
  EXPECT_EQ(cached(kDeviceTokenCacheKey),
            (nlohmann::json{{"devicetoken", hex('b')}, {"old_device_token", hex('a')}, {"url", "olpx_push_launch"}}));
  EXPECT_FALSE(OLPCoreData::sharedInstance().launchDailySended()) << "a failed envelope leaves the day";

  failBuilds(false);
  OLPComponent::sharedInstance().sendDeviceToken(hex('c'), "", "olpx_push_launch");
  drain();
  EXPECT_TRUE(cached(kDeviceTokenCacheKey).is_null());
  // Only the day of the path that was built is marked. The register fact was overwritten before an
  // envelope of it succeeded, so its day stays open.
  EXPECT_TRUE(OLPCoreData::sharedInstance().launchDailySended());
  EXPECT_FALSE(OLPCoreData::sharedInstance().registerDailySended());
}

// An absent old token and an empty one are different on the wire. The direct two-argument call
// omits the key, while the same call sent as an event carries it as an empty text.
TEST_F(PushComponentTest, OnlyTheDirectTwoArgumentFormLeavesTheOldTokenOut) {
  OLPComponent& component = OLPComponent::sharedInstance();
  struct Case {
    std::string name;
    bool direct;
    std::function<void()> send;
    nlohmann::json record;
  };
  // Each case uses its own token, so the envelope looked at last cannot be mistaken for that of
  // the case before.
  const std::vector<Case> cases = {
      {"direct, two arguments", true, [&] { component.sendDeviceToken(hex('a'), "olpx_push_launch"); },
       {{"device_token", hex('a')}}},
      {"direct, three arguments", true, [&] { component.sendDeviceToken(hex('b'), hex('a'), "olpx_push_launch"); },
       {{"device_token", hex('b')}, {"old_device_token", hex('a')}}},
      {"direct, three arguments and no old token", true, [&] { component.sendDeviceToken(hex('c'), "", "olpx_push_launch"); },
       {{"device_token", hex('c')}, {"old_device_token", ""}}},
      {"an event, two arguments", false, [&] { component.sendDeviceToken(hex('d'), "olpx_push_launch"); },
       {{"device_token", hex('d')}, {"old_device_token", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is shared state that outlasts a call, so it is set for each case before sending.
    OLPComponent::setStateBuildDirect(c.direct);
    c.send();
    drain();
    ASSERT_FALSE(pushEnvelopes().empty());
    EXPECT_EQ(pushEnvelopes().back()["push"], nlohmann::json::array({c.record}));
    EXPECT_EQ(pushEnvelopes().back()["path"], "olpx_push_launch");
    EXPECT_TRUE(cached(kDeviceTokenCacheKey).is_null()) << "the built fact is removed";
  }
}

// Mixes the event and direct paths while builds fail, then lets one click succeed, to show that
// both paths leave their clicks in the same cache.
TEST_F(PushComponentTest, EveryFailedBuildIsLoggedAndItsReportsWait) {
  failBuilds(true);
  click("m1", 1);
  OLPComponent::sharedInstance().sendDeviceToken(hex('a'), "", "olpx_push_register");
  drain();
  OLPComponent::setStateBuildDirect(true);
  click("m2", 1);
  failBuilds(false);
  click("m3", 1);
  // The successful envelope of m3 collects the two clicks left behind, one from each path. The
  // token fact is not among them, because it waits under its own key.
  EXPECT_THAT(clickKeys(pushEnvelopes().back()["push"]), ::testing::ElementsAre("m1/1", "m2/1", "m3/1"))
      << "a failed direct report keeps its clicks too";
  std::vector<std::string> logged;
  for (const auto& line : logManager_.linesWithFormat(kBuildFailedLine)) logged.push_back(line.arguments.dump());
  // The arguments are compared as dumped JSON, so the first line reads ["olpx_push_logs",101,"its
  // reports wait for the next one"]. The success of m3 adds no line, which leaves three.
  const std::string waits = R"(,101,"its reports wait for the next one"])";
  EXPECT_THAT(logged, ::testing::ElementsAre(R"(["olpx_push_logs")" + waits, R"(["olpx_push_register")" + waits,
                                             R"(["olpx_push_logs")" + waits));
}

// A click record carries the device token too; sending clicks must not drop a token report that
// has not gone out.
TEST_F(PushComponentTest, AClickResultLeavesTheWaitingTokenFact) {
  // One token fact is left waiting here and shared by all the cases below, so each of them also
  // proves that the ones before it left the fact alone.
  failBuilds(true);
  OLPComponent::sharedInstance().sendDeviceToken(hex('a'), "", "olpx_push_register");
  drain();
  failBuilds(false);

  struct Case {
    std::string name;
    std::function<void()> sendClick;
  };
  const std::vector<Case> cases = {
      {"a click envelope of the work event", [&] { click("m1", 1); }},
      {"a direct-mode click envelope",
       [&] {
         OLPComponent::setStateBuildDirect(true);
         click("m2", 1);
         // The direct mode is switched off again so that the next case runs as an event.
         OLPComponent::setStateBuildDirect(false);
       }},
      {"a dispatcher-built envelope of clicks",
       [&] {
         // The build must fail so that the click stays cached; otherwise there would be nothing
         // for the hand-made result below to remove.
         failBuilds(true);
         click("m3", 1);
         failBuilds(false);
         OLPComponent& component = OLPComponent::sharedInstance();
         nlohmann::json data = component.setupReportData(100000);
         ASSERT_TRUE(data["content"]["push"][0].contains("device_token"));  // the token fact goes first
         // The dispatcher's answer is replaced by one holding clicks alone, since the real one
         // begins with the token record and would not test a result of clicks.
         data = internal::cachedArray(kClickCacheKey);
         component.removeCacheData({{"header", {}}, {"push", data}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.sendClick();
    EXPECT_TRUE(cached(kClickCacheKey).is_null()) << "the clicks went";
    EXPECT_EQ(cached(kDeviceTokenCacheKey)["devicetoken"], hex('a')) << "the token report still waits";
  }
  // What a result removes depends on its records: one with "device_token" and "old_device_token"
  // clears the token fact, although it has neither a header nor a path.
  OLPComponent::sharedInstance().removeCacheData(
      {{"push", nlohmann::json::array({{{"device_token", hex('a')}, {"old_device_token", ""}}})}});
  EXPECT_TRUE(cached(kDeviceTokenCacheKey).is_null()) << "a token result removes it";
}

// In legacy mode the component hands out only as many clicks as the budget allows and keeps the
// rest cached in order.
TEST_F(PushComponentTest, LegacyModeCutsTheClicksToTheBudget) {
  OLPComponent::setStateBuild(false);
  OLPComponent& component = OLPComponent::sharedInstance();
  // Both sides of the 2048 limit give null here, the second because the cache is empty.
  EXPECT_TRUE(component.setupReportData(2047).is_null());
  EXPECT_TRUE(internal::cachedArray(kClickCacheKey).empty());
  EXPECT_TRUE(component.setupReportData(2048).is_null()) << "nothing waits";
  drain();  // the dispatcher's own envelope for the component, asked for by the small budget

  nlohmann::json clicks = nlohmann::json::array();
  // Each record is 304 bytes as compact JSON. Seven make 2128, below the budget of 2400 used next,
  // and eight make 2432, so the record that crosses the budget is still taken and two are left.
  for (int i = 0; i < 10; ++i) clicks.push_back({{"msg_id", "m" + std::to_string(i)}, {"pad", std::string(280, 'x')}});
  internal::store(clicks, kClickCacheKey);
  internal::store({{"h", 1}}, internal::kClickHeaderKey);
  const nlohmann::json data = component.setupReportData(2400);
  ASSERT_EQ(data["content"]["push"].size(), 8u);
  EXPECT_EQ(data["content"]["push"][0]["msg_id"], "m0");
  EXPECT_GT(data["header"]["eof"].get<std::int64_t>(), 2400);
  EXPECT_EQ(data["header"]["h"], 1);
  const nlohmann::json waiting = internal::cachedArray(kClickCacheKey);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0]["msg_id"], "m8");

  // Passing the handed-out data back reports it as finished, which clears the stored header and
  // the temporary copy.
  component.removeCacheData(data);
  EXPECT_TRUE(cached(internal::kClickHeaderKey).is_null());
  EXPECT_TRUE(cached(internal::kClickTempCacheKey).is_null());
}

// Legacy clicks are told apart by message id alone: the actions "1" and "0" of m1 leave one
// record, where the event path would keep two.
TEST_F(PushComponentTest, LegacyClicksOfOneMessageAreKeptOnceAndAFailedWriteKeepsThem) {
  OLPComponent::setStateBuild(false);
  failBuilds(true);
  for (const char* action : {"1", "0"}) {
    olcommon::OLWorkDispatch::sendEvent(
        nlohmann::json{{"content", {{"msg_id", "m1"}, {"action_type", action}}}, {"header", {{"h", 2}}}},
        kEventOldClick, OLPComponent::sharedInstance().shared_from_this());
  }
  drain();
  const nlohmann::json waiting = internal::cachedArray(kClickCacheKey);
  ASSERT_EQ(waiting.size(), 1u) << waiting.dump();
  EXPECT_EQ(builder_->callsNamed("buildEnvelopeWithExtHeader").back().arguments.size(), 2u) << "the default kind";
}

// The exception code decides the fate of legacy clicks: 101 and 114 keep them and log a warning,
// 113 and 110 drop them and log an error.
TEST_F(PushComponentTest, LegacyClicksAFailedBuildDropsAreLoggedAsDropped) {
  OLPComponent::setStateBuild(false);
  struct Case {
    int exception;
    std::size_t waiting;
    std::string outcome;
    unsigned flag;
  };
  const std::vector<Case> cases = {{101, 1, "its reports wait for the next one", olcommon::kLogFlagWarning},
                                   {114, 1, "its reports wait for the next one", olcommon::kLogFlagWarning},
                                   {113, 0, "its clicks are dropped", olcommon::kLogFlagError},
                                   {110, 0, "its clicks are dropped", olcommon::kLogFlagError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exception);
    // A case that keeps its click leaves it in the cache, so it is emptied first to make the count
    // belong to this case.
    internal::forget(kClickCacheKey);
    failBuildsWith(c.exception);
    // Log lines pile up over the cases, so each one checks that exactly one was added and reads
    // the last.
    const std::size_t before = logManager_.linesWithFormat(kBuildFailedLine).size();
    olcommon::OLWorkDispatch::sendEvent(nlohmann::json{{"content", {{"msg_id", "m1"}}}, {"header", {{"h", 2}}}},
                                        kEventOldClick, OLPComponent::sharedInstance().shared_from_this());
    drain();
    EXPECT_EQ(internal::cachedArray(kClickCacheKey).size(), c.waiting);
    const auto lines = logManager_.linesWithFormat(kBuildFailedLine);
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back().arguments, nlohmann::json::array({"default kind", c.exception, c.outcome}));
    EXPECT_EQ(lines.back().flag, c.flag);
  }
}

}  // namespace
}  // namespace notivo
