/*
 * Runs send() and Session against real servers on loopback, on a temporary device whose routes,
 * trusted roots and connection each test sets up. A request takes the full path through routing,
 * certificate check and transfer. The fixture's https server counts the requests that reach
 * /hello, which lets a test tell a request refused early from one that arrived. serveOnDevice()
 * prepares the device for a server in one step, while the first test does so piece by piece.
 */
#include "platform/network/URLLoading.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/URLError.h"
#include "platform/network/testing/LoopbackHTTPSServer.h"
#include "platform/network/testing/ServerThread.h"

namespace network {
namespace {

// Fails the test when the request did not fail with `code`.
void expectFailure(const foundation::Result<Response>& result, URLErrorCode code) {
  // ASSERT returns from this helper only: the calling test is marked as failed but runs on.
  ASSERT_FALSE(result) << "status " << result.value().statusCode;
  EXPECT_EQ(result.error().domain, kURLErrorDomain);
  EXPECT_EQ(result.error().code, code) << result.error().cause;
}

// Ten seconds instead of the default 60, so that a request that hangs ends the test sooner.
Request get(std::string url, double timeout = 10) { return Request{std::move(url), Method::get, {}, {}, timeout}; }

// What the device logged while the request failed with `code`.
std::string loggedByFailure(const Request& request, URLErrorCode code) {
  ::testing::internal::CaptureStderr();
  // The capture surrounds the whole of send(), so a test that compares the full text also fails on
  // an extra line.
  expectFailure(send(request), code);
  return ::testing::internal::GetCapturedStderr();
}

Request getWithHeader(std::string name, std::string value) {
  Request request = get("https://api.brenvik.test/hello");
  request.headers = {{std::move(name), std::move(value)}};
  return request;
}

class URLLoadingTest : public ::testing::Test {
 protected:
  URLLoadingTest() {
    // The handlers are in place before start(), so no request can meet a server without them.
    https_.server().Get("/hello", [this](const httplib::Request& request, httplib::Response& response) {
      ++requests_;
      response.set_content("hello " + request.get_header_value("Host"), "text/plain");
    });
    // Which connection the request came over: the client's port.
    https_.server().Get("/port", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::to_string(request.remote_port), "text/plain");
    });
    https_.start();
  }
  NetworkSettings settings() const { return NetworkSettings(*device_); }

  device::testing::TemporaryDevice device_;
  // Atomic because the server's threads raise it while the test reads it.
  std::atomic<int> requests_{0};
  // Declared last and so destroyed first: its handler writes requests_, which must still exist
  // while the server runs.
  testing::LoopbackHTTPSServer https_{{"api.brenvik.test"}};
};

TEST_F(URLLoadingTest, ARoutedRequestSucceedsOnlyWhenTheDeviceTrustsTheServersRoot) {
  // The route comes first: without it the requests below would fail with kURLErrorCannotFindHost
  // before any root is looked at.
  ASSERT_TRUE(settings().setRoute("api.brenvik.test", https_.endpoint()));
  EXPECT_EQ(loggedByFailure(get("https://api.brenvik.test/hello"), kURLErrorServerCertificateUntrusted),
            "Network: the device trusts no root certificate, so the https request to api.brenvik.test fails "
            "unsent\n");

  ASSERT_TRUE(settings().trust(testing::TestAuthority("Someone Else").pem()));
  // rfind() with position 0 can match only at the start, so a result of 0 means the log begins
  // with this text. The detail after the bracket is left open.
  EXPECT_EQ(loggedByFailure(get("https://api.brenvik.test/hello"), kURLErrorServerCertificateUntrusted)
                .rfind("Network: refused the server of api.brenvik.test: the certificate is not signed by a root "
                       "the device trusts (",
                       0),
            0u);
  // Neither failure got as far as an HTTP request: the first stopped before the transfer, the
  // second at the certificate.
  EXPECT_EQ(requests_, 0);

  ASSERT_TRUE(settings().trust(https_.authority().pem()));
  foundation::Result<Response> answer = send(get("https://api.brenvik.test/hello"));
  ASSERT_TRUE(answer) << answer.error().cause;
  EXPECT_EQ(answer.value().statusCode, 200);
  EXPECT_EQ(answer.value().body, "hello api.brenvik.test") << "the server sees the original host";
  EXPECT_EQ(answer.value().url, "https://api.brenvik.test/hello");
  EXPECT_EQ(headerValue(answer.value().headers, "content-TYPE"), "text/plain") << "names match in any case";
  EXPECT_EQ(headerValue(answer.value().headers, "X-Missing"), std::nullopt);
}

TEST_F(URLLoadingTest, TheCertificateIsCheckedAgainstTheOriginalHostName) {
  // With the "*" route other hosts reach this server too, so the requests below can fail only at
  // the certificate, which names api.brenvik.test alone.
  https_.serveOnDevice(*device_, "*");
  ASSERT_TRUE(send(get("https://api.brenvik.test/hello")));
  EXPECT_EQ(loggedByFailure(get("https://other.brenvik.test/hello"), kURLErrorServerCertificateUntrusted)
                .rfind("Network: refused the server of other.brenvik.test: the certificate was made for another "
                       "host (",
                       0),
            0u);
  // The server does listen on loopback, but the name checked is the one in the URL, and the
  // certificate does not cover it.
  expectFailure(send(get("https://127.0.0.1/hello")), kURLErrorServerCertificateUntrusted);
  EXPECT_EQ(requests_, 1);
}

// The client port of a request to /port, or the failure's code.
std::string portOf(const foundation::Result<Response>& answer) {
  // A port is digits only, so the "error" prefix keeps a failure from passing for one.
  return answer ? answer.value().body : "error " + std::to_string(answer.error().code);
}

// The client's port identifies a connection: the same port twice means it was used again, another
// port means a new one was opened.
TEST_F(URLLoadingTest, ASessionKeepsItsConnectionOnlyWhileTheRouteAndTrustedRootsStay) {
  https_.serveOnDevice(*device_, "*");
  testing::LoopbackHTTPSServer other{{"api.brenvik.test"}};  // outlives the session's connection to it
  other.server().Get("/port", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("other server", "text/plain");
  });
  const Request request = get("https://api.brenvik.test/port");
  Session session;
  const std::string first = portOf(session.send(request));
  ASSERT_FALSE(first.starts_with("error")) << first;
  EXPECT_EQ(portOf(session.send(request)), first);
  // The session still holds its connection open, so this request cannot have the same client port.
  EXPECT_NE(portOf(send(request)), first) << "a lone request has a connection of its own";

  // This root has nothing to do with the server; the change in the trusted set alone must make the
  // session leave its open connection.
  ASSERT_TRUE(settings().trust(testing::TestAuthority("Another Root").pem()));
  const std::string afterTrust = portOf(session.send(request));
  EXPECT_NE(afterTrust, first) << "other trusted roots: a new, newly verified connection";
  EXPECT_EQ(portOf(session.send(request)), afterTrust);

  // The server's root no longer trusted: the open connection is not taken.
  ASSERT_TRUE(foundation::writeFileAtomically(device_->root() / "Network" / "TrustedRoots.pem",
                                              testing::TestAuthority("Only Root").pem()));
  // Had the session used its open connection, this request would have succeeded without a new
  // certificate check.
  expectFailure(session.send(request), kURLErrorServerCertificateUntrusted);

  other.start();
  // The URL stays the same and only the route changes, so the answer shows that the session goes
  // by the endpoint and not just by the host name.
  other.serveOnDevice(*device_, "*");
  EXPECT_EQ(portOf(session.send(request)), "other server") << "a new route: a connection there";
}

TEST_F(URLLoadingTest, OfflineEveryRequestFailsAtOnceUntilTheConnectionReturns) {
  https_.serveOnDevice(*device_, "*");
  device_->setConnection(device::ConnectionKind::none);
  // Route and trusted root are in place, so being offline is the only reason left to fail.
  expectFailure(send(get("https://api.brenvik.test/hello")), kURLErrorNotConnectedToInternet);
  EXPECT_EQ(requests_, 0);
  device_->setConnection(device::ConnectionKind::cellular);
  EXPECT_TRUE(send(get("https://api.brenvik.test/hello")));
  EXPECT_EQ(requests_, 1);
}

TEST_F(URLLoadingTest, AnUnroutedHostFailsAtOnceWithoutALookup) {
  // Plain http, so that no certificate can be the reason for a failure.
  httplib::Server plain;
  plain.Get("/hello", [this](const httplib::Request&, httplib::Response& response) {
    ++requests_;
    response.set_content("hello", "text/plain");
  });
  testing::ServerThread running(plain);
  // One exact host and no "*": the other names below have no route to fall back on.
  ASSERT_TRUE(settings().setRoute("api.brenvik.test", running.endpoint()));
  // Each of these would reach the server (or another machine) if the device looked the name up.
  const std::string port = std::to_string(running.port());
  // The second URL names the server's true address and port and must still fail, since a literal
  // address needs a route like any other host.
  const std::string urls[] = {"http://localhost:" + port + "/hello", "http://127.0.0.1:" + port + "/hello",
                              "http://other.brenvik.test/hello", "https://example.com/"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    foundation::Result<Response> answer = send(get(url));
    expectFailure(answer, kURLErrorCannotFindHost);
    EXPECT_NE(answer.error().cause.find("no route to"), std::string::npos);
  }
  EXPECT_EQ(requests_, 0);
  // Shows that the server was up all along, so the zero above comes from routing.
  EXPECT_TRUE(send(get("http://api.brenvik.test/hello")));
}

TEST_F(URLLoadingTest, RedirectsAreRoutedAnewAndPostsTurnIntoGets) {
  httplib::Server plain;
  // httplib redirects with 302 unless told otherwise, one of the statuses that turn a POST into a
  // GET.
  plain.Post("/moved", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/echo"); });
  plain.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
    // Echoes what arrived, so "GET []" proves both that the method changed and that the body was
    // dropped.
    response.set_content(request.method + " [" + request.body + "]", "text/plain");
  });
  plain.Get("/away", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("http://unrouted.brenvik.test/echo");
  });
  plain.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
  testing::ServerThread running(plain);
  ASSERT_TRUE(settings().setRoute("plain.brenvik.test", running.endpoint()));

  foundation::Result<Response> moved =
      send(Request{"http://plain.brenvik.test/moved", Method::post, {{"Content-Type", "text/plain"}}, "body", 10});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved.value().body, "GET []");
  // The server sent just "/echo"; the answer carries the full address it was resolved to.
  EXPECT_EQ(moved.value().url, "http://plain.brenvik.test/echo");
  // The first hop succeeds and the second finds no route, so a routed server cannot lead a request
  // on to an unrouted host.
  expectFailure(send(get("http://plain.brenvik.test/away")), kURLErrorCannotFindHost);
  // Five redirects are followed and the sixth ends the request, well within the time-out.
  expectFailure(send(get("http://plain.brenvik.test/loop")), kURLErrorHTTPTooManyRedirects);
}

TEST_F(URLLoadingTest, TheTimeOutEndsARequestWithoutAnAnswer) {
  // Declared before the server, whose handler holds references to all three.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  httplib::Server plain;
  plain.Get("/hang", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    // Waits on the flag and not on the signal alone, so a handler that gets here after the
    // notification still returns.
    released.wait(lock, [&] { return release; });
  });
  {
    testing::ServerThread running(plain);
    ASSERT_TRUE(settings().setRoute("*", running.endpoint()));
    // The handler has no time limit of its own, so only the 0.2 seconds of the request can end
    // this call.
    expectFailure(send(get("http://slow.brenvik.test/hang", 0.2)), kURLErrorTimedOut);
    // Declared after `running` and so released before it is destroyed: the handler needs this
    // mutex to wake and return.
    std::lock_guard lock(mutex);
    release = true;
    released.notify_all();
  }
}

TEST_F(URLLoadingTest, BadRequestsAreRefusedBeforeAnythingIsSent) {
  // The device is fully set up for this host, so the rows can fail only because of the request
  // itself.
  https_.serveOnDevice(*device_, "*");
  const struct {
    const char* name;
    Request request;
    URLErrorCode code;
  } cases[] = {
      {"not a URL", get("no url"), kURLErrorBadURL},
      {"another scheme", get("file:///etc/passwd"), kURLErrorUnsupportedURL},
      {"a line break in the URL", get("https://api.brenvik.test/hello\r\nX: y"), kURLErrorBadURL},
      {"a line break in a header", getWithHeader("X", "a\r\nB: c"), kURLErrorBadURL},
      {"a colon in a header name", getWithHeader("X:Y", "a"), kURLErrorBadURL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(send(c.request), c.code);
  }
  // Includes the rows aimed at /hello, a path that would have raised the count on arrival.
  EXPECT_EQ(requests_, 0);
}

}  // namespace
}  // namespace network
