/*
 * Tests the two remote configuration requests, the configuration fetch and the exposure log,
 * against a collector that records requests and plays prepared answers. A test usually passes a
 * handler made by hear(), waits with drain(), then looks at the collected requests and at the
 * calls kept in Hearing. Covered are the form of the requests, the status and error each answer
 * leads to, and the cases where nothing may be sent. A refused host is reported on the caller's
 * thread before the call returns; answers from the network arrive on the callback queue.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWork.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"
#include "OLCommon/network/testing/UploadTest.h"
#include "platform/dispatch/Queue.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/URLError.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Answer;
using Status = OLRemoteConfigRequestStatus;

// One call of a completion handler, with where it ran.
struct HeardOutcome {
  Status status;
  std::optional<nlohmann::json> result;
  std::optional<foundation::Error> error;
  bool onCallbackQueue;
  bool onCallersThread;
};

// The calls heard so far, shared between the test and its handlers. Handlers can run on the
// callback queue while the test reads, so each access takes the mutex.
struct Hearing {
  std::mutex mutex;
  std::vector<HeardOutcome> calls;

  // Returns a copy and keeps the calls; a test that runs several cases has to call clear() between
  // them to count from zero.
  std::vector<HeardOutcome> taken() {
    std::lock_guard lock(mutex);
    return calls;
  }
  void clear() {
    std::lock_guard lock(mutex);
    calls.clear();
  }
};

class RemoteConfigRequestTest : public testing::UploadTest {
 protected:
  // The main bundle is process-wide, so a bundle set by useHosts would otherwise still be in place
  // for the next test.
  ~RemoteConfigRequestTest() override { foundation::Bundle::setMain(testing::shippedBundlePath()); }

  // A handler that keeps each call, and whether it ran on the callback queue or the test's thread.
  OLRemoteConfigCompletion hear() {
    // The handler shares ownership of the Hearing, so a late call does not touch a destroyed
    // fixture. The thread is noted when hear() runs, so hear() has to be called on the thread that
    // makes the request.
    return [hearing = hearing_, callerThread = std::this_thread::get_id()](
               Status status, std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
      std::lock_guard lock(hearing->mutex);
      hearing->calls.push_back({status, std::move(result), std::move(error),
                                OLRemoteConfigNetWork::shareInstance().callbackQueue()->isCurrent(),
                                std::this_thread::get_id() == callerThread});
    };
  }
  std::vector<HeardOutcome> heard() const { return hearing_->taken(); }

  // A bundle like the shipped one whose remote configuration hosts are `fetchHost` and `abLogHost`,
  // made the main one until the test ends.
  void useHosts(const std::string& fetchHost, const std::string& abLogHost) {
    // Starts from the shipped Info.json and replaces just the two host entries, so every other
    // setting stays as shipped.
    std::shared_ptr<foundation::Bundle> shipped = foundation::Bundle::bundleWithPath(testing::shippedBundlePath());
    nlohmann::json info = nlohmann::json::parse(*foundation::readFile(shipped->bundlePath() / "Info.json"));
    info[ServiceHosts::kRemoteConfigFetchKey] = fetchHost;
    info[ServiceHosts::kRemoteConfigABLogKey] = abLogHost;
    const std::filesystem::path bundle = device_.root() / "Hosts.app";
    testing::waitingFile(bundle, "Info.json", info.dump());
    // The hosts take effect only here, once the file is written; a request made earlier would
    // still see the previous bundle.
    foundation::Bundle::setMain(bundle);
  }

  const std::shared_ptr<Hearing> hearing_ = std::make_shared<Hearing>();
};

// The header names sent beyond the transfer's own.
std::vector<std::string> requestHeaderNames(const testing::CollectedRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) {
    // These come from the HTTP transfer itself; leaving them out lets a test name exactly the
    // headers the library adds.
    if (name != "Host" && name != "Accept" && name != "Accept-Encoding" && name != "Content-Length") {
      names.push_back(name);
    }
  }
  return names;
}

TEST_F(RemoteConfigRequestTest, EachRequestIsOneJSONPostToItsHostAndPath) {
  struct Case {
    std::string name;
    bool fetch;
    nlohmann::json body;
    std::string expectedTarget;
  };
  const std::vector<Case> cases = {
      {"the fetch posts the parameters", true,
       {{"appkey", "k1"}, {"resolutionWidth", 750}, {"language", "zh-Hans-CN"}}, "rcfg.ostrel.brenvik.test/v1/fetch"},
      {"an exposure log posts all its reports in one array", false,
       nlohmann::json::array({{{"reportId", "r1"}}, {{"reportId", "r2"}}, {{"reportId", "r3"}}}),
       "ablog.ostrel.brenvik.test/ablog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The collector keeps the requests of earlier cases, so a case is judged by the growth:
    // exactly one more, and that one is the last.
    const std::size_t before = collector_.requests().size();
    if (c.fetch) {
      OLRemoteConfigNetWork::fetchWithParam(c.body, hear());
    } else {
      OLRemoteConfigNetWork::reportWithParam(c.body, hear());
    }
    drain();

    const std::vector<testing::CollectedRequest> requests = collector_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const testing::CollectedRequest& request = requests.back();
    EXPECT_EQ(request.host + request.path, c.expectedTarget);
    EXPECT_EQ(request.method, "POST");
    EXPECT_THAT(requestHeaderNames(request), ElementsAre("Content-Type"));
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Compared as parsed JSON, so neither the order of members nor white space in the sent text
    // matters.
    EXPECT_EQ(nlohmann::json::parse(request.body), c.body);
  }
  // One handler call per request: the calls are not cleared between the cases, so two cases leave
  // two.
  EXPECT_EQ(heard().size(), cases.size());
}

TEST_F(RemoteConfigRequestTest, TheFetchOfTheSharedRecordRefreshesItFirst) {
  OLRemoteConfigNetWorkParam::shareInstance();  // filled with the first key
  // Both the key and the id change after the record was filled. Seeing them in the body proves
  // that the fetch refreshed the record before reading it.
  OLConfigureCache::sharedInstance().setAppkey("later-key");
  storeImprint({{"olid", "server-id"}});

  OLRemoteConfigNetWork::fetchWithCompletionHandler(hear());
  drain();

  ASSERT_EQ(collector_.requests().size(), 1u);
  const nlohmann::json body = nlohmann::json::parse(collector_.requests().front().body);
  EXPECT_EQ(body.at("appkey"), "later-key");
  EXPECT_EQ(body.at("olid"), "server-id");
  EXPECT_EQ(body.at("channel"), "App Store");
}

TEST_F(RemoteConfigRequestTest, EachAnswerGivesItsStatusOnceOnTheCallbackQueue) {
  struct Case {
    std::string name;
    Answer answer;
    Status expectedStatus;
    std::optional<nlohmann::json> expectedResult;
    std::optional<long> expectedErrorCode;  // of the URL-loading domain
  };
  // Only the status and body vary here; cases that need another content type build their Answer
  // directly.
  const auto json = [](int status, std::string body) {
    return Answer{.status = status, .contentType = "application/json", .body = std::move(body)};
  };
  // A non-empty 200 answer counts as received even when it yields no result: only an object or an
  // array is handed on, so "ok" in quotes and an HTML page both give received with nothing. An
  // empty 200 answer and the 404 and 500 answers fail as a bad server response, and the JSON body
  // of the 404 is not passed on.
  const std::vector<Case> cases = {
      {"a JSON object", json(200, R"({"ts":17,"data":{"k":"v"}})"), Status::received,
       nlohmann::json{{"ts", 17}, {"data", {{"k", "v"}}}}, {}},
      {"a JSON array", json(200, "[1,2]"), Status::received, nlohmann::json{1, 2}, {}},
      {"a JSON text that is neither object nor array", json(200, R"("ok")"), Status::received, {}, {}},
      {"a body that is not JSON", {.status = 200, .contentType = "text/html", .body = "<p>ok</p>"}, Status::received,
       {}, {}},
      {"an empty 200 answer", json(200, ""), Status::failed, {}, network::kURLErrorBadServerResponse},
      {"a 500 page", {.status = 500, .contentType = "text/html", .body = "<h1>Error</h1>"}, Status::failed, {},
       network::kURLErrorBadServerResponse},
      {"a 404 with a JSON object", json(404, R"({"data":{}})"), Status::failed, {},
       network::kURLErrorBadServerResponse},
      {"a reset connection", Answer::reset(), Status::failed, {}, network::kURLErrorNetworkConnectionLost},
      {"no answer within the time-out", Answer::hang(), Status::failed, {}, network::kURLErrorTimedOut},
  };
  // Both requests go through the same table, since their answers have to be treated alike.
  for (const bool fetch : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((fetch ? "fetch: " : "exposure log: ") + c.name);
      // Only the case that waits out the time-out has a short one: on a busy machine (or under the
      // sanitizers) an answered request can take longer than that.
      internal::setUploadTimeout(c.expectedErrorCode == network::kURLErrorTimedOut ? 0.5 : kTestUploadTimeout);
      hearing_->clear();
      // The answer must be queued before the request starts, or the collector would not have it
      // ready for this case.
      collector_.answerNext(c.answer);
      if (fetch) {
        OLRemoteConfigNetWork::fetchWithParam({{"appkey", "k"}}, hear());
      } else {
        OLRemoteConfigNetWork::reportWithParam(nlohmann::json::array({{{"reportId", "r"}}}), hear());
      }
      drain();

      const std::vector<HeardOutcome> calls = heard();
      // Asserted before calls[0] is read: with no call the index would be out of range, and with
      // two the handler would have been called twice.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].status, c.expectedStatus);
      EXPECT_EQ(calls[0].result, c.expectedResult);
      EXPECT_TRUE(calls[0].onCallbackQueue);
      if (c.expectedErrorCode) {
        // Stops the test when the error is missing, as the next lines dereference it.
        ASSERT_TRUE(calls[0].error);
        EXPECT_EQ(calls[0].error->domain, network::kURLErrorDomain);
        EXPECT_EQ(calls[0].error->code, *c.expectedErrorCode) << calls[0].error->localizedDescription;
      } else {
        EXPECT_FALSE(calls[0].error);
      }
    }
  }
}

TEST_F(RemoteConfigRequestTest, ARefusedConnectionFailsWithThePlatformError) {
  // Sends the fetch host to a loopback port where no listener is expected, so the connection is
  // refused and the collector sees nothing.
  ASSERT_TRUE(network::NetworkSettings(*device_).setRoute(hosts_.remoteConfigFetch, "127.0.0.1:1"));
  OLRemoteConfigNetWork::fetchWithParam({{"appkey", "k"}}, hear());
  drain();

  const std::vector<HeardOutcome> calls = heard();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].status, Status::failed);
  ASSERT_TRUE(calls[0].error);
  EXPECT_EQ(calls[0].error->code, network::kURLErrorCannotConnectToHost);
  EXPECT_THAT(collector_.requests(), IsEmpty());
}

TEST_F(RemoteConfigRequestTest, AHostThatIsNotAPlainNameIsRefusedAtOnceWithoutARequest) {
  // Each name breaks the plain host form in its own way: empty, with a path and query, with a port
  // and user part, with a space, with a leading dot, and with an empty label between two dots.
  // Pasted into an address, several of them would change its path or its target.
  const std::vector<std::string> badHosts = {
      "", "rcfg.ostrel.brenvik.test/evil?x=", "rcfg.ostrel.brenvik.test:443@elsewhere.test", "two words.test",
      ".brenvik.test", "rcfg..brenvik.test",
  };
  for (const std::string& host : badHosts) {
    SCOPED_TRACE("host \"" + host + "\"");
    hearing_->clear();
    useHosts(host, host);
    EXPECT_FALSE(OLRemoteConfigNetWork::shareInstance().checkValidPost());

    OLRemoteConfigNetWork::fetchWithParam({{"appkey", "k"}}, hear());
    OLRemoteConfigNetWork::reportWithParam(nlohmann::json::array({{{"reportId", "r"}}}), hear());
    // Taken before drain(), so these calls can only have been made during the two requests
    // themselves.
    const std::vector<HeardOutcome> atOnce = heard();
    drain();

    // The same two calls are still the only ones after waiting, so a refusal is not followed by a
    // second outcome from the queue.
    EXPECT_EQ(heard().size(), 2u) << "nothing more after the refusals";
    ASSERT_EQ(atOnce.size(), 2u);
    for (const HeardOutcome& call : atOnce) {
      EXPECT_EQ(call.status, Status::refused);
      EXPECT_FALSE(call.result);
      EXPECT_TRUE(call.onCallersThread);
      // A refusal has its own domain and code 3, which sets it apart from a transfer error of the
      // URL-loading domain.
      EXPECT_EQ(call.error, (foundation::Error{kRemoteConfigErrorDomain, 3, ""}));
    }
  }
  EXPECT_THAT(collector_.requests(), IsEmpty());
  // Goes back to the shipped bundle within the test, to show that the check follows the current
  // main bundle and does not remember the refusal.
  foundation::Bundle::setMain(testing::shippedBundlePath());
  EXPECT_TRUE(OLRemoteConfigNetWork::shareInstance().checkValidPost()) << "the shipped host is a plain name";
}

TEST_F(RemoteConfigRequestTest, AReportThatCannotBeWrittenAsJSONIsNotSentAndFails) {
  // The bytes 0xff and 0xfe are not valid UTF-8, so the JSON library cannot write this string out
  // as text.
  OLRemoteConfigNetWork::reportWithParam(nlohmann::json::array({{{"reportId", std::string("r\xff\xfe")}}}), hear());
  drain();

  EXPECT_THAT(collector_.requests(), IsEmpty());
  const std::vector<HeardOutcome> calls = heard();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].status, Status::failed);
  ASSERT_TRUE(calls[0].error);
  EXPECT_EQ(calls[0].error->domain, kRemoteConfigErrorDomain);
  EXPECT_EQ(calls[0].error->code, 2);
  // Unlike a refused host, this failure is reported on the callback queue, although no request was
  // made.
  EXPECT_TRUE(calls[0].onCallbackQueue);
}

TEST_F(RemoteConfigRequestTest, WithoutAHandlerTheRequestIsStillSent) {
  // A null handler only means that nobody hears the outcome; the request itself must not depend on
  // it.
  OLRemoteConfigNetWork::fetchWithParam({{"appkey", "k"}}, nullptr);
  OLRemoteConfigNetWork::reportWithParam(nlohmann::json::array({{{"reportId", "r"}}}), nullptr);
  drain();

  // The two requests run independently and may arrive in either order, so the targets are compared
  // without one.
  EXPECT_THAT(testing::targetsOf(collector_),
              ::testing::UnorderedElementsAre("rcfg.ostrel.brenvik.test/v1/fetch", "ablog.ostrel.brenvik.test/ablog"));
}

}  // namespace
}  // namespace olcommon
