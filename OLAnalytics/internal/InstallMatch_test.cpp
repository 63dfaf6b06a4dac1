/*
 * Runs MetrovaLink::getInstallParams against a collector that plays the deep-link service, and
 * checks what the callback hears, what was sent, what the settings cache holds and which link
 * events follow. A test queues an answer with answerNext, makes the call, and lets drain() finish
 * the queued work before it looks at heard(). The cache outlives a single call, so a loop whose
 * cases succeed has to remove the entry before each case.
 */
#include "OLAnalytics/internal/InstallMatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/testing/MetrovaLinkTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/network/URLError.h"

// The install match of the deep-link service, through MetrovaLink::getInstallParams.
namespace olanalytics {
namespace {

using olcommon::testing::Answer;
using testing::Heard;
using testing::kInstallCacheKey;
using testing::linkEvent;
using testing::MetrovaLinkTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first call asks the service and leaves a cache entry; the second must live on that entry
// alone, without a request or a second link event.
TEST_F(MetrovaLinkTest, AMatchedInstallIsRecordedCachedAndAnsweredFromTheCacheAfterwards) {
  startSession();
  startCollector();
  // AK occurs only as ol_from_appkey inside the link, so finding it in the expected link event
  // shows that it was read from there. LK is also the answer's linkId.
  const std::string wakeup = "https://go." + hosts_.deepLinkDomain + "/w?_linkid_=LK&ol_from_appkey=AK";
  collector_->answerNext(json(nlohmann::json{
      {"code", 200}, {"data", {{"linkId", "LK"}, {"installParams", {{"campaign", "spring"}}}, {"wakeupUrl", wakeup}}}}
                                  .dump()));
  MetrovaLink::getInstallParams(hear());
  drain();

  const std::string installed = wakeup + "&_scene_=install";
  ASSERT_EQ(collector_->requests().size(), 1u);
  const olcommon::testing::CollectedRequest request = collector_->requests()[0];
  EXPECT_EQ(request.host + request.path, hosts_.deepLinkMatch + "/deeplink/match");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  const nlohmann::json body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body.at("appkey"), testing::kTestAppKey);
  EXPECT_EQ(body.at("appVersion"), testing::kTestAppVersion);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].params, nlohmann::json({{"campaign", "spring"}}));
  EXPECT_EQ(heard()[0].url, installed);
  EXPECT_FALSE(heard()[0].error);
  EXPECT_TRUE(heard()[0].onMain);
  EXPECT_THAT(takeLinkEvents(), ElementsAre(linkEvent("LK", installed, "install", "AK")));
  // The cached link already ends in "&_scene_=install". The second call has to hand it out
  // unchanged, and a suffix added twice would show in the comparison below.
  EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey(kInstallCacheKey),
            nlohmann::json({{"install_params", {{"campaign", "spring"}}}, {"url_string", installed}}));

  MetrovaLink::getInstallParams(hear());
  ASSERT_EQ(heard().size(), 2u) << "at once, before any queue runs";
  EXPECT_EQ(heard()[1].params, heard()[0].params);
  EXPECT_EQ(heard()[1].url, installed);
  // Drained once more so that a request or event still waiting in a queue would be counted by the
  // two checks that follow.
  drain();
  EXPECT_EQ(collector_->requests().size(), 1u);
  EXPECT_THAT(takeLinkEvents(), IsEmpty());
}

// Nothing is removed from the cache between the cases: a failure that did leave an entry would be
// seen at once, and the next call would then send no request.
TEST_F(MetrovaLinkTest, AFailedMatchGivesItsErrorOnceAndCachesNothing) {
  startCollector();
  struct Case {
    std::string name;
    Answer answer;
    std::string domain;
    long code;
  };
  // The error tells where an answer failed. The text "201" on an HTTP 500 gives 201, so the body's
  // code decides and not the status; [200] is no object and gives 0. The huge body is 4194304
  // opening brackets that are never closed, which the reader must refuse with its corrupt error
  // however deep the nesting goes.
  const std::vector<Case> cases = {
      {"code 500", json(R"({"code":500,"data":{"linkId":"L"}})"), "MetrovaLinkErrorDomain", 500},
      {"code 200 as a 500 page's text", json(R"({"code":"201"})", 500), "MetrovaLinkErrorDomain", 201},
      {"no code", json(R"({"data":{}})"), "MetrovaLinkErrorDomain", 0},
      {"a JSON array", json("[200]"), "MetrovaLinkErrorDomain", 0},
      {"not JSON",
       {.status = 200, .contentType = "text/html", .body = "<p>ok</p>"},
       foundation::kCocoaErrorDomain,
       foundation::kJSONReadCorruptError},
      {"not UTF-8", json("{\"code\":200,\"data\":\"\xff\xfe\"}"), foundation::kCocoaErrorDomain,
       foundation::kJSONReadCorruptError},
      {"a huge body", json(std::string(4 << 20, '[')), foundation::kCocoaErrorDomain,
       foundation::kJSONReadCorruptError},
      {"an empty body", json(""), foundation::kCocoaErrorDomain, foundation::kJSONReadCorruptError},
      {"a server that never answers", Answer::hang(), network::kURLErrorDomain, network::kURLErrorTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls add up in the shared list, so it is emptied for the check of exactly one call per
    // case.
    heard_->calls.clear();
    // A short time-out where the server keeps silent; the usual one where a long answer must arrive.
    olcommon::internal::setUploadTimeout(c.answer.kind == Answer::Kind::hang ? 0.5 : 0);
    collector_->answerNext(c.answer);
    MetrovaLink::getInstallParams(hear());
    drain();
    const std::vector<Heard> calls = heard();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].params);
    EXPECT_FALSE(calls[0].url);
    ASSERT_TRUE(calls[0].error);
    EXPECT_EQ(calls[0].error->domain, c.domain);
    EXPECT_EQ(calls[0].error->code, c.code) << calls[0].error->localizedDescription;
    EXPECT_TRUE(calls[0].onMain);
    EXPECT_FALSE(olcommon::OLConfigureCache::objectWithKey(kInstallCacheKey));
  }
  // The request that is never answered counts too, as the collector has received it.
  EXPECT_EQ(collector_->requests().size(), cases.size()) << "each call asks again";
}

TEST_F(MetrovaLinkTest, AMatchWithOddPartsKeepsWhatItCanRead) {
  startSession();
  startCollector();
  struct Case {
    std::string name;
    std::string body;
    nlohmann::json cache;
  };
  // The code is written as 200, 200.0 and "200", and each must read as a success. The numeric
  // wakeupUrl 5 leaves "url_string" out altogether instead of storing an empty text.
  const std::vector<Case> cases = {
      {"no data", R"({"code":200})", {{"install_params", nlohmann::json::object()}}},
      {"data null", R"({"code":200,"data":null})", {{"install_params", nlohmann::json::object()}}},
      {"data a text", R"({"code":200.0,"data":"x"})", {{"install_params", nlohmann::json::object()}}},
      {"parameters a list, a numeric link and id",
       R"({"code":"200","data":{"installParams":[1],"wakeupUrl":5,"linkId":7}})",
       {{"install_params", nlohmann::json::object()}}},
      {"a wake-up link without an id",
       R"({"code":200,"data":{"wakeupUrl":"brenvik://w?a=1"}})",
       {{"install_params", nlohmann::json::object()}, {"url_string", "brenvik://w?a=1&_scene_=install"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard_->calls.clear();
    // Each case stores an entry; left in place, it would answer the next call and the queued
    // answer would go unused.
    olcommon::OLConfigureCache::removeObjectForKey(kInstallCacheKey);
    collector_->answerNext(json(c.body));
    MetrovaLink::getInstallParams(hear());
    drain();
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_FALSE(heard()[0].error);
    EXPECT_EQ(heard()[0].params, nlohmann::json::object());
    EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey(kInstallCacheKey), c.cache);
    EXPECT_THAT(takeLinkEvents(), IsEmpty()) << "no event without a link id";
  }
}

// Every change of the settings rewrites their whole file: a large answer is handed over but not kept.
TEST_F(MetrovaLinkTest, AMatchLargerThanEightKilobytesIsAnsweredButNotCached) {
  startCollector();
  struct Case {
    const char* name;
    std::size_t bytes;  // of the cache's JSON text
    bool cached;
  };
  const std::vector<Case> cases = {{"at the limit", 8192, true}, {"one byte more", 8193, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard_->calls.clear();
    olcommon::OLConfigureCache::removeObjectForKey(kInstallCacheKey);
    // The frame is the cache's text around an empty campaign, 34 bytes. Filling in 8192 - 34 =
    // 8158 letters, one byte each and none escaped, reaches the limit exactly. The answer holds no
    // wakeupUrl, as a "url_string" would add to the size.
    const std::size_t frame = nlohmann::json{{"install_params", {{"campaign", ""}}}}.dump().size();
    const nlohmann::json params = {{"campaign", std::string(c.bytes - frame, 'x')}};
    collector_->answerNext(json(nlohmann::json{{"code", 200}, {"data", {{"installParams", params}}}}.dump()));
    MetrovaLink::getInstallParams(hear());
    drain();
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].params, params) << "the caller has it all the same";
    EXPECT_FALSE(heard()[0].error);
    EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey(kInstallCacheKey).has_value(), c.cached);
    // Lines are looked up by their format with the placeholders still in it, so this text has to
    // change together with the one in cacheInstall.
    EXPECT_EQ(logManager_.linesWithFormat("The install match is not cached: its %@ bytes pass the %@ allowed.").size(),
              c.cached ? 0u : 1u);
  }
  // The last case left nothing in the cache, so this call reaches the service: two requests from
  // the loop and this one make three.
  collector_->answerNext(json(R"({"code":200})"));
  MetrovaLink::getInstallParams(hear());
  drain();
  EXPECT_EQ(collector_->requests().size(), 3u) << "what was not kept is asked for again";
}

TEST_F(MetrovaLinkTest, AHostThatIsNotAPlainNameIsRefusedUnsent) {
  startCollector();
  // The slash and the question mark in this host would push "/deeplink/match" into the value of x.
  // The refusal still has to reach the caller through the callback, on the main thread like other
  // failures.
  useMatchHost("dl.ostrel.brenvik.test/steal?x=");
  MetrovaLink::getInstallParams(hear());
  drain();
  ASSERT_EQ(heard().size(), 1u);
  ASSERT_TRUE(heard()[0].error);
  EXPECT_EQ(heard()[0].error->code, network::kURLErrorBadURL);
  EXPECT_TRUE(heard()[0].onMain);
  EXPECT_THAT(collector_->requests(), IsEmpty());
}

// No collector is started here. The error code differs from the one for a refused host, which
// keeps a host that cannot be found apart from a name that is not allowed.
TEST_F(MetrovaLinkTest, WithoutARouteTheMatchFailsAtOnce) {
  MetrovaLink::getInstallParams(hear());
  drain();
  ASSERT_EQ(heard().size(), 1u);
  ASSERT_TRUE(heard()[0].error);
  EXPECT_EQ(heard()[0].error->code, network::kURLErrorCannotFindHost);
}

}  // namespace
}  // namespace olanalytics
