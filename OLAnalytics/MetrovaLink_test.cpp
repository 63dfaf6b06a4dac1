#include "OLAnalytics/MetrovaLink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserActivity.h"
#include "platform/network/URLError.h"

namespace olanalytics {
namespace {

using olcommon::testing::Answer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kCacheKey = "ollink_install_cache";

struct LinkPath {
  std::string path;
  nlohmann::json params;
};

class RecordingLinkDelegate : public MetrovaLinkDelegate {
 public:
  void getLinkPath(const std::string& path, const nlohmann::json& params) override { calls.push_back({path, params}); }
  std::vector<LinkPath> calls;
};

// One call of an install-parameters block, with where it ran.
struct Heard {
  std::optional<nlohmann::json> params;
  std::optional<std::string> url;
  std::optional<foundation::Error> error;
  bool onMain;
};

class MetrovaLinkTest : public testing::AnalyticsTest {
 protected:
  MetrovaLinkTest() { useMatchHost(hosts_.deepLinkMatch); }
  ~MetrovaLinkTest() override { olcommon::internal::setUploadTimeout(0); }

  // The test bundle with the shipped link domain and `matchHost`, made the main one.
  void useMatchHost(const std::string& matchHost) {
    const std::filesystem::path bundle = device_.root() / "Links.app";
    foundation::createDirectory(bundle);
    foundation::writeFile(bundle / "Info.json",
                          nlohmann::json{{"CFBundleShortVersionString", testing::kTestAppVersion},
                                         {olcommon::ServiceHosts::kDeepLinkMatchKey, matchHost},
                                         {olcommon::ServiceHosts::kDeepLinkDomainKey, hosts_.deepLinkDomain}}
                              .dump());
    foundation::Bundle::setMain(bundle);
  }
  void startSession() {
    MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
    drain();
  }
  // The attributes of the link events the engine holds, emptied.
  static std::vector<nlohmann::json> takeLinkEvents() {
    std::vector<nlohmann::json> events;
    MetrovaInternal::runInWorkQueue([&] {
      for (const EventRecord& record : engine()->events()) {
        if (record->event_id != "$$_ol_link") continue;
        nlohmann::json attributes;
        for (const char* key : {"_$!link_id", "_$!url", "_$!scene", "_$!appkey", "_$!bizType"}) {
          attributes[key] = record->values.value(key, nlohmann::json());
        }
        events.push_back(attributes);
      }
      engine()->removeInstanceMsgs();
    });
    return events;
  }
  InstallParamsBlock hear() {
    return [heard = heard_](std::optional<nlohmann::json> params, std::optional<std::string> url,
                            std::optional<foundation::Error> error) {
      std::lock_guard lock(heard->mutex);
      heard->calls.push_back(
          {std::move(params), std::move(url), std::move(error), dispatch::Queue::main()->isCurrent()});
    };
  }
  std::vector<Heard> heard() const {
    std::lock_guard lock(heard_->mutex);
    return heard_->calls;
  }
  void startCollector() {
    collector_ = std::make_unique<olcommon::testing::Collector>();
    collector_->serveOnDevice(*device_);
  }
  static Answer json(std::string body, int status = 200) {
    return Answer{.status = status, .contentType = "application/json", .body = std::move(body)};
  }

  struct Hearing {
    std::mutex mutex;
    std::vector<Heard> calls;
  };
  const olcommon::testing::ServiceHosts hosts_ = olcommon::testing::ServiceHosts::shipped();
  const std::shared_ptr<Hearing> heard_ = std::make_shared<Hearing>();
  std::unique_ptr<olcommon::testing::Collector> collector_;
};

nlohmann::json linkEvent(const std::string& id, const std::string& url, const std::string& scene,
                         const std::string& appkey = "", const std::string& bizType = "") {
  return {{"_$!link_id", id}, {"_$!url", url}, {"_$!scene", scene}, {"_$!appkey", appkey}, {"_$!bizType", bizType}};
}

TEST_F(MetrovaLinkTest, LinksOfTheServiceAreRecordedAndHandedToTheDelegate) {
  startSession();
  struct Case {
    std::string name;
    std::string url;
    bool handled;
    std::vector<nlohmann::json> events;
    std::optional<LinkPath> delegateCall;
  };
  const std::string domainLink = "https://go." + hosts_.deepLinkDomain;
  const std::string full = domainLink + "/p/q?_linkid_=L1&ol_from_appkey=AK&_bizType_=shop";
  const std::string mark = "brenvik://open/now?_sdk_=ostrel&_linkid_=L2";
  const std::string repeated = domainLink + "/r?_linkid_=A&_linkid_=B&v=%zz&w=%E4%B8%AD&flag";
  const std::string upper = "https://GO.OLINK.BRENVIK.TEST/?_linkid_=L5";
  const std::string hostless = "brenvik://?_sdk_=ostrel&_linkid_=L6";
  const std::vector<Case> cases = {
      {"a link of the domain",
       full,
       true,
       {linkEvent("L1", full, "wakeup", "AK", "shop")},
       LinkPath{"/p/q", {{"_linkid_", "L1"}, {"ol_from_appkey", "AK"}, {"_bizType_", "shop"}}}},
      {"the client's mark on any host",
       mark,
       true,
       {linkEvent("L2", mark, "wakeup")},
       LinkPath{"/now", {{"_sdk_", "ostrel"}, {"_linkid_", "L2"}}}},
      {"a scene other than wakeup",
       domainLink + "/s?_linkid_=L3&_scene_=share",
       true,
       {},
       LinkPath{"/s", {{"_linkid_", "L3"}, {"_scene_", "share"}}}},
      {"no link id", domainLink + "/t?x=1", true, {}, LinkPath{"/t", {{"x", "1"}}}},
      {"repeated items, a bad escape and an item without a value",
       repeated,
       true,
       {linkEvent("B", repeated, "wakeup")},
       LinkPath{"/r", {{"_linkid_", "B"}, {"v", "%zz"}, {"w", "中"}, {"flag", ""}}}},
      {"a host in capitals", upper, true, {linkEvent("L5", upper, "wakeup")}, LinkPath{"/", {{"_linkid_", "L5"}}}},
      {"no host but the mark",
       hostless,
       true,
       {linkEvent("L6", hostless, "wakeup")},
       LinkPath{"/", {{"_sdk_", "ostrel"}, {"_linkid_", "L6"}}}},
      {"another host", "https://other.brenvik.test/p?_linkid_=L4", false, {}, {}},
      {"another mark", "https://other.brenvik.test/p?_sdk_=other&_linkid_=L4", false, {}, {}},
      {"no host and no mark", "brenvik://?_linkid_=L7", false, {}, {}},
      {"an empty text", "", false, {}, {}},
      {"a text that is no URL", "go.olink.brenvik.test/p?_linkid_=L8", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto delegate = std::make_shared<RecordingLinkDelegate>();
    EXPECT_EQ(MetrovaLink::handleLinkURL(c.url, delegate), c.handled);
    drain();
    EXPECT_EQ(takeLinkEvents(), c.events);
    ASSERT_EQ(delegate->calls.size(), c.delegateCall ? 1u : 0u);
    if (c.delegateCall) {
      EXPECT_EQ(delegate->calls[0].path, c.delegateCall->path);
      EXPECT_EQ(delegate->calls[0].params, c.delegateCall->params);
    }
  }
}

TEST_F(MetrovaLinkTest, AUniversalLinkIsItsWebPage) {
  startSession();
  const std::string link = "https://go." + hosts_.deepLinkDomain + "/u?_linkid_=U1";
  EXPECT_TRUE(MetrovaLink::handleUniversalLink(foundation::UserActivity(foundation::kUserActivityTypeBrowsingWeb, link),
                                               nullptr));
  EXPECT_FALSE(MetrovaLink::handleUniversalLink(foundation::UserActivity("com.brenvik.edit"), nullptr));
  drain();
  EXPECT_THAT(takeLinkEvents(), ElementsAre(linkEvent("U1", link, "wakeup")));
}

TEST_F(MetrovaLinkTest, AnEventNeedsAnIdALinkAndAScene) {
  startSession();
  MetrovaLink::onReceiveOLLinkID("", "brenvik://x?a=1", "wakeup");
  MetrovaLink::onReceiveOLLinkID("L", " ", "wakeup");
  MetrovaLink::onReceiveOLLinkID("L", "brenvik://x?a=1", "");
  MetrovaLink::onReceiveOLLinkID("L", "not a link", "install");
  drain();
  EXPECT_THAT(takeLinkEvents(), ElementsAre(linkEvent("L", "not a link", "install")));
}

TEST_F(MetrovaLinkTest, AMatchedInstallIsRecordedCachedAndAnsweredFromTheCacheAfterwards) {
  startSession();
  startCollector();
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
  EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey(kCacheKey),
            nlohmann::json({{"install_params", {{"campaign", "spring"}}}, {"url_string", installed}}));

  MetrovaLink::getInstallParams(hear());
  ASSERT_EQ(heard().size(), 2u) << "at once, before any queue runs";
  EXPECT_EQ(heard()[1].params, heard()[0].params);
  EXPECT_EQ(heard()[1].url, installed);
  drain();
  EXPECT_EQ(collector_->requests().size(), 1u);
  EXPECT_THAT(takeLinkEvents(), IsEmpty());
}

TEST_F(MetrovaLinkTest, AFailedMatchGivesItsErrorOnceAndCachesNothing) {
  startCollector();
  struct Case {
    std::string name;
    Answer answer;
    std::string domain;
    long code;
  };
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
    EXPECT_FALSE(olcommon::OLConfigureCache::objectWithKey(kCacheKey));
  }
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
    olcommon::OLConfigureCache::removeObjectForKey(kCacheKey);
    collector_->answerNext(json(c.body));
    MetrovaLink::getInstallParams(hear());
    drain();
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_FALSE(heard()[0].error);
    EXPECT_EQ(heard()[0].params, nlohmann::json::object());
    EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey(kCacheKey), c.cache);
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
    olcommon::OLConfigureCache::removeObjectForKey(kCacheKey);
    const std::size_t frame = nlohmann::json{{"install_params", {{"campaign", ""}}}}.dump().size();
    const nlohmann::json params = {{"campaign", std::string(c.bytes - frame, 'x')}};
    collector_->answerNext(json(nlohmann::json{{"code", 200}, {"data", {{"installParams", params}}}}.dump()));
    MetrovaLink::getInstallParams(hear());
    drain();
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].params, params) << "the caller has it all the same";
    EXPECT_FALSE(heard()[0].error);
    EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey(kCacheKey).has_value(), c.cached);
    EXPECT_EQ(logManager_.linesWithFormat("The install match is not cached: its %@ bytes pass the %@ allowed.").size(),
              c.cached ? 0u : 1u);
  }
  collector_->answerNext(json(R"({"code":200})"));
  MetrovaLink::getInstallParams(hear());
  drain();
  EXPECT_EQ(collector_->requests().size(), 3u) << "what was not kept is asked for again";
}

TEST_F(MetrovaLinkTest, AHostThatIsNotAPlainNameIsRefusedUnsent) {
  startCollector();
  useMatchHost("dl.ostrel.brenvik.test/steal?x=");
  MetrovaLink::getInstallParams(hear());
  drain();
  ASSERT_EQ(heard().size(), 1u);
  ASSERT_TRUE(heard()[0].error);
  EXPECT_EQ(heard()[0].error->code, network::kURLErrorBadURL);
  EXPECT_TRUE(heard()[0].onMain);
  EXPECT_THAT(collector_->requests(), IsEmpty());
}

TEST_F(MetrovaLinkTest, WithoutARouteTheMatchFailsAtOnce) {
  MetrovaLink::getInstallParams(hear());
  drain();
  ASSERT_EQ(heard().size(), 1u);
  ASSERT_TRUE(heard()[0].error);
  EXPECT_EQ(heard()[0].error->code, network::kURLErrorCannotFindHost);
}

}  // namespace
}  // namespace olanalytics
