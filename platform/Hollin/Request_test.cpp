/*
 * Runs request against a real HTTP server on the loopback interface, reached through a route set
 * on a temporary device. The fixture's send collects every handler call while it drains the
 * device's queues, so a test can check both what was delivered and that it was delivered once. The
 * cases cover success, error statuses, redirects, network failures, timeouts and the encoding of
 * parameters.
 */
#include "platform/Hollin/Request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <memory>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/URLError.h"
#include "platform/network/testing/ServerThread.h"

namespace hollin {
namespace {

// A server on 127.0.0.1 with a few fixed answers. "/hang" answers only once the test ends.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      // An error status with a body of its own, to show that the body still reaches the handler.
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    // Sends back the method, the raw target, the body in brackets and the X-Probe header, so one
    // string comparison covers everything that went over the wire.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string text = req.method + " " + req.target + " [" + req.body + "] " + req.get_header_value("X-Probe");
      res.set_content(text, "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The predicate guards against spurious wakeups and against a release that came before the
      // wait began.
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    // Started last, once all routes are registered and the members used by "/hang" exist.
    running_ = std::make_unique<network::testing::ServerThread>(server_);
  }
  // Releases any waiting "/hang" handler before the members go. Members are destroyed in reverse
  // order, so running_ goes while the mutex, the condition variable and server_ still exist.
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  std::string endpoint() const { return running_->endpoint(); }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::unique_ptr<network::testing::ServerThread> running_;  // stopped first
};

// The arguments of one handler call, copied so that they can be checked after the request has
// ended, plus whether it ran on the global queue.
struct Call {
  std::optional<std::string> data;
  bool success = false;
  std::optional<HTTPResponse> response;
  std::optional<foundation::Error> error;
  bool onGlobalQueue = false;
};

// Requests to "service.brenvik.test" reach the loopback server.
class RequestTest : public ::testing::Test {
 protected:
  RequestTest() {
    // Both members are already built when this body runs, so the server's endpoint is known.
    EXPECT_TRUE(network::NetworkSettings(*device_).setRoute("service.brenvik.test", server_.endpoint()).ok());
  }

  static std::string url(const std::string& target) { return "http://service.brenvik.test" + target; }

  // Sends the request, waits until the device is idle and returns every call of the handler.
  std::vector<Call> send(const std::string& url, RequestMethod method = RequestMethod::get,
                         RequestParameters parameters = {}, RequestHeaders headers = {}, double timeout = 5) {
    // The handler runs on a queue of the device while this function waits, so the list needs a
    // lock.
    std::mutex mutex;
    std::vector<Call> calls;
    request(url, method, parameters, headers, timeout,
            [&](const std::optional<std::string>& data, bool success, const std::optional<HTTPResponse>& response,
                const std::optional<foundation::Error>& error) {
              // Has to be asked inside the handler, as the answer depends on where the code is
              // running.
              bool onGlobal = dispatch::Queue::global()->isCurrent();
              std::lock_guard lock(mutex);
              calls.push_back({data, success, response, error, onGlobal});
            });
    // The handler refers to the locals above, so the request must be finished before this function
    // returns.
    device_->dispatch().runUntilIdle();
    std::lock_guard lock(mutex);
    return calls;
  }

  device::testing::TemporaryDevice device_;
  // Declared after device_ and so destroyed before it, which lets a request still waiting on
  // "/hang" end first.
  LoopbackServer server_;
};

TEST_F(RequestTest, SuccessfulAnswerGivesItsBody) {
  std::vector<Call> calls = send(url("/ok"));
  // One entry shows that the handler was called, and called no more than once.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].onGlobalQueue);
  EXPECT_TRUE(calls[0].success);
  EXPECT_EQ(calls[0].data, "hello");
  ASSERT_TRUE(calls[0].response);
  EXPECT_EQ(calls[0].response->statusCode, 200);
  EXPECT_FALSE(calls[0].error);
}

TEST_F(RequestTest, ErrorStatusIsNoSuccessButKeepsTheAnswer) {
  std::vector<Call> calls = send(url("/missing"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].success);
  // The body arrives together with the error, so callers can read a server's explanation of a
  // failure.
  EXPECT_EQ(calls[0].data, "no such page");
  ASSERT_TRUE(calls[0].response);
  EXPECT_EQ(calls[0].response->statusCode, 404);
  ASSERT_TRUE(calls[0].error);
  EXPECT_EQ(calls[0].error->domain, kHTTPStatusErrorDomain);
  EXPECT_EQ(calls[0].error->code, 404);
}

TEST_F(RequestTest, FollowsRedirects) {
  std::vector<Call> calls = send(url("/redirect"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].success);
  EXPECT_EQ(calls[0].data, "hello");
  // The final address keeps the public host name; the loopback endpoint behind the route doesn't
  // show.
  EXPECT_EQ(calls[0].response->url, url("/ok"));
}

TEST_F(RequestTest, FailuresOfTheNetworkComeWithoutAnAnswer) {
  // No route is set for this host, so the lookup fails before any server can answer.
  std::vector<Call> calls = send("http://elsewhere.brenvik.test/ok");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].onGlobalQueue);
  EXPECT_FALSE(calls[0].success);
  EXPECT_FALSE(calls[0].data);
  EXPECT_FALSE(calls[0].response);
  ASSERT_TRUE(calls[0].error);
  EXPECT_EQ(calls[0].error->domain, network::kURLErrorDomain);
  EXPECT_EQ(calls[0].error->code, network::kURLErrorCannotFindHost);

  // "/hang" answers only when the fixture is destroyed, so the 0.3 second limit is bound to run
  // out first.
  calls = send(url("/hang"), RequestMethod::get, {}, {}, 0.3);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].error);
  EXPECT_EQ(calls[0].error->code, network::kURLErrorTimedOut);
}

TEST_F(RequestTest, MethodsParametersAndHeaders) {
  struct Case {
    std::string name;
    std::string target;
    RequestMethod method;
    RequestParameters parameters;
    std::string echoed;
  };
  // The first two cases differ only in the method, which shows that a query already in the address
  // is left alone. In the third, the parameter is appended with '&' because the address has a
  // query, and "a b&c" becomes "a%20b%26c". In the last, the '=' inside "v=1" becomes "%3D" while
  // the one between name and value stays.
  const Case cases[] = {
      {"plain GET", "/echo?id=1", RequestMethod::get, {}, "GET /echo?id=1 [] probe"},
      {"POST keeps the query in the address", "/echo?id=1", RequestMethod::post, {}, "POST /echo?id=1 [] probe"},
      {"GET parameters join the query", "/echo?id=1", RequestMethod::get, {{"q", "a b&c"}},
       "GET /echo?id=1&q=a%20b%26c [] probe"},
      {"POST parameters form the body", "/echo", RequestMethod::post, {{"k", "v=1"}, {"n", "2"}},
       "POST /echo [k=v%3D1&n=2] probe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same header goes with every case, so each expected text ends in "probe".
    std::vector<Call> calls = send(url(c.target), c.method, c.parameters, {{"X-Probe", "probe"}});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].success);
    EXPECT_EQ(calls[0].data, c.echoed);
  }
}

}  // namespace
}  // namespace hollin
