/*
 * Runs the tag and alias operations against a collector that plays the push service, then checks
 * the answers heard, the requests that arrived and the waiting time between calls. The fixture
 * sets up the hosts, the route to the collector and a device token, without which the operations
 * refuse. An operation that is sent is answered only once drain() has run the queues, while a
 * refusal is heard during the call itself.
 */
#include "Notivo/OLPNetworkLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/testing/PushTest.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/foundation/Bundle.h"

namespace notivo {
namespace {

using olcommon::testing::Answer;

Answer json(const std::string& body, int status = 200) {
  return Answer{.status = status, .contentType = "application/json", .body = body};
}

// What a response block heard.
struct Heard {
  std::optional<nlohmann::json> result;
  // Differs from -1, which the operations use for an unknown remain, so a value that was not
  // filled in would stand out.
  std::int64_t remain = -2;
  std::optional<long> error;
};

class PushServiceTest : public testing::PushTest {
 protected:
  PushServiceTest() {
    foundation::Bundle::setMain(olcommon::testing::shippedBundlePath());
    collector_.serveOnDevice(*device_);
    // 32 raw bytes have a text form, hex('a'), which the alias test later finds in the body as the
    // device token.
    OLPInstallation::currentInstallation().setDeviceTokenData(raw(32, 'a'));
  }
  // The main bundle is shared by the whole process, so it is pointed at another path here to keep
  // these hosts out of later tests.
  ~PushServiceTest() override { foundation::Bundle::setMain(device_.root() / "NoBundle.app"); }

  // The returned response writes through a reference, so the vector must still exist when drain()
  // delivers the answer. Of an error, only the code is kept.
  OLPTagResponse hear(std::vector<Heard>& heard) {
    return [&heard](std::optional<nlohmann::json> result, std::int64_t remain, std::optional<foundation::Error> error) {
      heard.push_back({std::move(result), remain, error ? std::optional(error->code) : std::nullopt});
    };
  }
  OLPAliasResponse hearAlias(std::vector<Heard>& heard) {
    return [&heard](std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
      // Alias answers carry no remain, so -1 is filled in to let both kinds share the Heard type.
      heard.push_back({std::move(result), -1, error ? std::optional(error->code) : std::nullopt});
    };
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> sent;
    for (const auto& request : collector_.requests()) sent.push_back(request.host + request.path);
    return sent;
  }
  // back() needs at least one request, so call this only after something has been sent.
  nlohmann::json lastBody() const { return nlohmann::json::parse(collector_.requests().back().body); }

  olcommon::testing::Collector collector_;
};

TEST_F(PushServiceTest, InputIsCheckedBeforeAnythingIsSent) {
  // The longest tag that is accepted; the next case adds one byte to make 129 and expects a
  // refusal.
  const std::string tag128(128, 't');
  struct Case {
    std::string name;
    std::function<void(std::vector<Heard>&)> call;
    std::optional<long> error;  // nothing: sent
    nlohmann::json sentTags;
  };
  const std::vector<Case> cases = {
      {"a tag of 128 bytes", [&](auto& h) { OLPNetworkLogic::addTags(tag128, hear(h)); }, std::nullopt, tag128},
      {"a tag of 129 bytes", [&](auto& h) { OLPNetworkLogic::addTags(tag128 + "t", hear(h)); }, kOLPErrorBadInput, nullptr},
      {"a number among the tags is passed over",
       [&](auto& h) { OLPNetworkLogic::deleteTags(nlohmann::json::array({"a", 5, "b"}), hear(h)); }, std::nullopt, "a,b"},
      {"tags of another kind", [&](auto& h) { OLPNetworkLogic::addTags({{"a", 1}}, hear(h)); }, kOLPErrorBadInput, nullptr},
      {"a weight of 11", [&](auto& h) { OLPNetworkLogic::addWeightedTags({{"w", 11}}, hear(h)); }, kOLPErrorBadInput, nullptr},
      {"a weight of 1.5", [&](auto& h) { OLPNetworkLogic::addWeightedTags({{"w", 1.5}}, hear(h)); }, kOLPErrorBadInput, nullptr},
      {"a weight of -10", [&](auto& h) { OLPNetworkLogic::addWeightedTags({{"w", -10}}, hear(h)); }, std::nullopt,
       {{"w", -10}}},
      {"an alias without a name", [&](auto& h) { OLPNetworkLogic::setAlias("", "t", hearAlias(h)); }, kOLPErrorBadInput,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One body serves every operation in the table: addTags reads "success", and the weighted tags
    // read "status".
    collector_.answer(json(R"({"success":"ok","status":true})"));
    const std::size_t before = collector_.requests().size();
    std::vector<Heard> heard;
    c.call(heard);
    drain();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].error, c.error);
    // An accepted case adds exactly one request and a refused one adds none. No operation is sent
    // twice in this table, so the rate limit does not come into play.
    EXPECT_EQ(collector_.requests().size(), before + (c.error ? 0 : 1));
    if (!c.error) {
      EXPECT_EQ(lastBody()["tags"], c.sentTags);
    }
  }
}

TEST_F(PushServiceTest, AnswersBecomeResultsRemainsAndErrors) {
  struct Case {
    std::string name;
    Answer answer;
    std::optional<long> error;
    std::int64_t remain;
    bool result;
  };
  const std::vector<Case> cases = {
      {"success ok", json(R"({"success":"ok","remain":4})"), std::nullopt, 4, true},
      {"success fail with remain 3", json(R"({"success":"fail","remain":3})"), kOLPErrorServerFailure, 3, true},
      {"an answer that is not JSON", json("<html>"), kOLPErrorBadResponse, -1, false},
      {"errors of the server", json(R"({"errors":"no such device"})"), std::nullopt, -1, true},
      // An empty answer without a connection error is an error too, never a silent success.
      {"an empty answer", json(""), kOLPErrorNoResponse, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The success case stores a post time for addTags. Removing it keeps the following cases from
    // being held back, which would leave them with neither a request nor an answer.
    olcommon::OLConfigureCache::removeObjectForKey("kOLPADUserDefaultKeyForAddTagsPostTime");
    collector_.answerNext(c.answer);
    std::vector<Heard> heard;
    OLPNetworkLogic::addTags("t", hear(heard));
    drain();
    // The request is sent and parsed, but the body has no "success" field, so this case must leave
    // before the check for one answer.
    if (c.name == "errors of the server") {
      EXPECT_TRUE(heard.empty()) << "an answer that is neither ok nor fail calls nothing";
      continue;
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].error, c.error);
    EXPECT_EQ(heard[0].remain, c.remain);
    EXPECT_EQ(heard[0].result.has_value(), c.result);
  }
  EXPECT_EQ(paths().back(), "push.ostrel.brenvik.test/tag/add");
}

TEST_F(PushServiceTest, TheServersIntervalHoldsTheNextCallBack) {
  // The interval of 3600 seconds is what holds back the second call below; the double comma checks
  // that an empty tag is dropped.
  collector_.answerNext(json(R"({"tags":"a,,b","remain":2,"interval":3600})"));
  std::optional<std::set<std::string>> tags;
  OLPNetworkLogic::getTags([&](std::optional<std::set<std::string>> got, std::int64_t, std::optional<foundation::Error>) {
    tags = std::move(got);
  });
  drain();
  EXPECT_EQ(tags, (std::set<std::string>{"a", "b"}));
  int calls = 0;
  OLPNetworkLogic::getTags([&](auto, auto, auto) { ++calls; });
  drain();
  // Being held back is silent for the caller: no answer and no error, only a log line, and the
  // request count stays at 1.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(collector_.requests().size(), 1u);
  EXPECT_EQ(logManager_.linesWithFormat(olcommon::sdk_log_text(olcommon::kLogComponentPush, "push_tagandalias_error4")).size(), 1u);
  // Moves the test's clock one second past the 3600 of the server, so the third call goes out.
  device_->dispatch().runFor(3601);
  OLPNetworkLogic::getTags([&](auto, auto, auto) { ++calls; });
  drain();
  // The counter goes up on any answer, good or bad, so this shows only that the call was let
  // through.
  EXPECT_EQ(calls, 1) << collector_.requests().size() << " requests";
}

TEST_F(PushServiceTest, AliasesTagPolicyAndMissingTokens) {
  collector_.answer(json(R"({"success":"ok"})"));
  std::vector<Heard> heard;
  OLPNetworkLogic::addAlias("someone", "", hearAlias(heard));
  drain();
  EXPECT_EQ(paths().back(), "push.ostrel.brenvik.test/alias");
  // The empty type given above must leave the field out altogether, not send it as an empty text.
  EXPECT_FALSE(lastBody().contains("type"));
  EXPECT_EQ(lastBody()["alias"], "someone");
  EXPECT_EQ(lastBody()["device_token"], hex('a'));
  EXPECT_EQ(lastBody()["header"]["sdk_version"], "3.3.1");

  OLPCoreData::sharedInstance().setTagPolicy(1);
  std::vector<Heard> refused;
  // Called while the token is still set, so it is the tag policy that refuses it.
  OLPNetworkLogic::getWeightedTags(hear(refused));
  // From here on the token is missing while the tag policy stays 1. The last call expects
  // kOLPErrorNoDeviceToken, which pins the order of the two checks.
  OLPInstallation::currentInstallation().clearDeviceTokenData();
  OLPNetworkLogic::addAlias("someone", "t", hearAlias(refused));
  OLPNetworkLogic::removeAlias("someone", "t", hearAlias(refused));
  OLPNetworkLogic::getTags([&](auto, std::int64_t, std::optional<foundation::Error> e) { refused.push_back({{}, -1, e->code}); });
  // No drain() is needed before reading these, since all four refusals are answered on the calling
  // thread.
  std::vector<long> codes;
  for (const Heard& h : refused) codes.push_back(h.error.value_or(-1));
  EXPECT_THAT(codes, ::testing::ElementsAre(kOLPErrorTagPolicy, kOLPErrorBadInput, kOLPErrorNoDeviceToken,
                                            kOLPErrorNoDeviceToken));
}

TEST_F(PushServiceTest, AHostThatIsNotPlainSendsNothing) {
  // A path and query behind the host make it no plain host name, so baseAddress() gives an empty
  // text. The caller still hears an error, and nothing reaches the collector.
  olcommon::testing::useShippedBundleWith(device_.root() / "Hosts.app",
                                         {{olcommon::ServiceHosts::kPushKey, "push.ostrel.brenvik.test/x?y="}});
  std::vector<Heard> heard;
  OLPNetworkLogic::addTags("t", hear(heard));
  drain();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].error, kOLPErrorNoResponse);
  EXPECT_TRUE(collector_.requests().empty());
}

}  // namespace
}  // namespace notivo
