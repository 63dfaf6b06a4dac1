/*
 * Drives a collector through the network layer of a temporary device and checks both ends of the
 * exchange: what the client gets back and what the collector has recorded. The fixture puts the
 * collector in place before a test body runs, and post() sends the same header fields each time,
 * so the tests differ in host, body, timeout and the answers set up beforehand. Recorded requests
 * are read through requests(), in the order they arrived, and that list is also how a test shows
 * that a request never got as far as HTTP.
 */
#include "OLCommon/testing/Collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OLCommon/testing/HandBuiltEnvelope.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/network/URLError.h"
#include "platform/network/URLLoading.h"

namespace olcommon::testing {
namespace {

// The order matters because the first test compares the recorded fields with this list as a
// sequence. The empty value is there to show that a field without content is not dropped on the
// way.
const network::Headers kUploadHeaders = {
    {"Msg-Type", "envelope/json"},
    {"Content-Type", "ut/a3.2.0"},
    {"X-Ostrel-Sdk", "a/7.2.5 3.2.0/iOS/Brenvik/iPhone16,2/17.4 0CC175B9C0F1B6A831C399E269772661"},
    {"X-Ostrel-UTC", "1717171717000"},
    {"X-Empty", ""},
};

class CollectorTest : public ::testing::Test {
 protected:
  // Requests go to real-looking host names, so the collector has to be serving on the device
  // before the first post().
  CollectorTest() { collector_.serveOnDevice(*device_); }

  foundation::Result<network::Response> post(const std::string& url, std::string body, double timeout = 10) {
    return network::send({url, network::Method::post, kUploadHeaders, std::move(body), timeout});
  }

  // Declared before the collector, so the device is built first for the constructor to use and is
  // destroyed after the collector.
  device::testing::TemporaryDevice device_;
  Collector collector_;
};

TEST_F(CollectorTest, AnEnvelopeIsKeptWithItsFieldsInOrderAndAnsweredWithAnActivation) {
  const std::string envelope = HandBuiltEnvelope().bytes();
  foundation::Result<network::Response> answer = post("https://ulogs.ostrel.brenvik.test/unify_logs", envelope);
  ASSERT_TRUE(answer) << answer.error().cause;
  EXPECT_EQ(answer.value().statusCode, 200);
  EXPECT_EQ(network::headerValue(answer.value().headers, "Content-Type"), "application/thrift");
  OLTResponse response;
  ASSERT_TRUE(response.read(answer.value().body));
  EXPECT_EQ(response.resp_code(), 1);
  EXPECT_EQ(response.imprint().property().count("iscfg"), 1u);

  const std::vector<CollectedRequest> requests = collector_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const CollectedRequest& request = requests[0];
  EXPECT_EQ(request.host, "ulogs.ostrel.brenvik.test");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/unify_logs");
  EXPECT_EQ(request.body, envelope);
  // The client adds fields of its own, such as Host, so the comparison keeps just the names the
  // test sent. The lookup yields an optional, which is why the empty X-Empty still counts as
  // found.
  network::Headers own;
  for (const auto& field : request.headers) {
    if (network::headerValue(kUploadHeaders, field.first)) own.push_back(field);
  }
  EXPECT_EQ(own, kUploadHeaders) << "the app's fields arrive once each, in the order sent, an empty one too";
  EXPECT_EQ(request.headers.front().first, "Host");
  ASSERT_TRUE(request.envelope);
  EXPECT_TRUE(request.envelope.value().sound());
  EXPECT_EQ(request.envelope.value().text, HandBuiltEnvelope().text);

  const std::string text = describeRequest(request);
  EXPECT_NE(text.find("POST https://ulogs.ostrel.brenvik.test/unify_logs  ("), std::string::npos) << text;
  EXPECT_NE(text.find("  Msg-Type: envelope/json\n  Content-Type: ut/a3.2.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("codex 1 (encrypted)"), std::string::npos) << text;
  EXPECT_NE(text.find("  sound: "), std::string::npos) << text;
  EXPECT_NE(text.find("    \"app_version\": \"3.2.0\""), std::string::npos) << text;
}

TEST_F(CollectorTest, AnswersComeFromTheQueueThenFromTheStandingOne) {
  // Queued answers are used up one per request, in order: the 500, the reset, then the one without
  // a content type. The standing answer set last does not overtake them.
  collector_.answerNext({.status = 500, .contentType = "text/plain", .body = "busy"});
  collector_.answerNext(Answer::reset());
  collector_.answerNext({.contentType = "", .body = ""});
  collector_.answer(Answer::thrift(OLTResponse(2, "rejected", OLTImprint())));
  const std::string url = "https://alogs.ostrel.brenvik.test/zcfg";

  foundation::Result<network::Response> busy = post(url, "x");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy.value().statusCode, 500);
  EXPECT_EQ(busy.value().body, "busy");
  foundation::Result<network::Response> reset = post(url, "x");
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error().code, network::kURLErrorNetworkConnectionLost) << reset.error().cause;
  foundation::Result<network::Response> bare = post(url, "x");
  ASSERT_TRUE(bare);
  EXPECT_EQ(network::headerValue(bare.value().headers, "Content-Type"), std::nullopt);
  // Two rounds show that the standing answer is not used up as a queued one is.
  for (int i = 0; i < 2; ++i) {
    foundation::Result<network::Response> standing = post(url, "x");
    ASSERT_TRUE(standing);
    OLTResponse rejected;
    ASSERT_TRUE(rejected.read(standing.value().body));
    EXPECT_EQ(rejected.resp_code(), 2);
  }
  // Three queued and two standing answers make five; the request that was reset is recorded too.
  EXPECT_EQ(collector_.requests().size(), 5u);
  EXPECT_FALSE(collector_.requests()[0].envelope) << "\"x\" is no envelope";
}

TEST_F(CollectorTest, EachAnswerClosesItsConnectionUnlessConnectionsAreKept) {
  const std::string url = "https://ulogs.ostrel.brenvik.test/unify_logs";
  network::Session session;
  auto postOnSession = [&] { return session.send({url, network::Method::post, kUploadHeaders, "x", 10}); };
  ASSERT_TRUE(postOnSession());
  ASSERT_TRUE(postOnSession());
  collector_.keepConnections();
  ASSERT_TRUE(postOnSession());
  ASSERT_TRUE(postOnSession());
  ASSERT_TRUE(post(url, "x"));

  std::vector<int> connections;
  for (const CollectedRequest& request : collector_.requests()) connections.push_back(request.connection);
  // The first two requests each lose their connection, giving 1 and 2. The third opens 3, which is
  // now kept, so the fourth reuses it. The last goes through post() instead of the session and
  // therefore opens 4.
  EXPECT_EQ(connections, (std::vector<int>{1, 2, 3, 3, 4}));
}

TEST_F(CollectorTest, AHangingAnswerHoldsTheClientUntilItsTimeOut) {
  collector_.answerNext(Answer::hang());
  // The short timeout of 0.3 seconds keeps the test quick, since the hanging answer ends only when
  // the client gives up. The next request gets the standing answer, so a held request does not
  // block later ones.
  foundation::Result<network::Response> held = post("https://sl.ostrel.brenvik.test/olpx_push_logs", "x", 0.3);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().code, network::kURLErrorTimedOut);
  EXPECT_TRUE(post("https://sl.ostrel.brenvik.test/olpx_push_logs", "x"));
}

TEST_F(CollectorTest, ItServesTheShippedHostsAndTheLogDomainOnly) {
  for (const char* host : {"ulogs.ostrel.brenvik.test", "alogs.ostrel.brenvik.test", "sl.ostrel.brenvik.test",
                           "sl-backup.ostrel.brenvik.test", "push.ostrel.brenvik.test"}) {
    EXPECT_TRUE(post(std::string("https://") + host + "/p", "x")) << host;
  }
  // An unserved host fails on its certificate, before any HTTP is exchanged, so the count below
  // stays at the five hosts of the loop.
  foundation::Result<network::Response> other = post("https://featured-lookup.brenvik.test/p", "x");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code, network::kURLErrorServerCertificateUntrusted);
  EXPECT_EQ(collector_.requests().size(), 5u);
}

TEST_F(CollectorTest, ALargeBodyIsTakenAfterAnInterimAnswer) {
  // 3 << 20 is 3,145,728 bytes, enough for the client to announce the body with an Expect field
  // and wait for the interim answer.
  const std::string large(3 << 20, 'e');
  foundation::Result<network::Response> answer = post("https://ulogs.ostrel.brenvik.test/unify_logs", large, 30);
  ASSERT_TRUE(answer) << answer.error().cause;
  ASSERT_EQ(collector_.requests().size(), 1u);
  EXPECT_EQ(collector_.requests()[0].body.size(), large.size());
  EXPECT_EQ(collector_.requests()[0].header("Expect"), "100-continue");
}

}  // namespace
}  // namespace olcommon::testing
