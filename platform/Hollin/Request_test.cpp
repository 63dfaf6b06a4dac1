#include "platform/Hollin/Request.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"

namespace hollin {
namespace {

using ::testing::HasSubstr;

// A server on 127.0.0.1 with a few fixed answers. "/hang" answers only once the test ends.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string text = req.method + " " + req.target + " [" + req.body + "] " + req.get_header_value("X-Probe");
      res.set_content(text, "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// A port that is bound but not listening: connecting to it is refused at once.
class RefusingPort {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  int port_ = 0;
};

struct Call {
  std::optional<std::string> data;
  bool success = false;
  std::optional<HTTPResponse> response;
  std::optional<std::string> error;
  bool onGlobalQueue = false;
};

class RequestTest : public ::testing::Test {
 protected:
  // Sends the request, waits until the device is idle and returns every call of the handler.
  std::vector<Call> send(const std::string& url, RequestMethod method = RequestMethod::get,
                         RequestParameters parameters = {}, RequestHeaders headers = {}, double timeout = 5) {
    std::mutex mutex;
    std::vector<Call> calls;
    request(url, method, parameters, headers, timeout,
            [&](const std::optional<std::string>& data, bool success, const std::optional<HTTPResponse>& response,
                const std::optional<std::string>& error) {
              bool onGlobal = dispatch::Queue::global()->isCurrent();
              std::lock_guard lock(mutex);
              calls.push_back({data, success, response, error, onGlobal});
            });
    device_->dispatch().runUntilIdle();
    std::lock_guard lock(mutex);
    return calls;
  }

  device::testing::TemporaryDevice device_;
  LoopbackServer server_;
};

TEST_F(RequestTest, SuccessfulAnswerGivesItsBody) {
  std::vector<Call> calls = send(server_.url("/ok"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].onGlobalQueue);
  EXPECT_TRUE(calls[0].success);
  EXPECT_EQ(calls[0].data, "hello");
  ASSERT_TRUE(calls[0].response);
  EXPECT_EQ(calls[0].response->statusCode, 200);
  EXPECT_FALSE(calls[0].error);
}

TEST_F(RequestTest, ErrorStatusIsNoSuccessButKeepsTheAnswer) {
  std::vector<Call> calls = send(server_.url("/missing"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].success);
  EXPECT_EQ(calls[0].data, "no such page");
  ASSERT_TRUE(calls[0].response);
  EXPECT_EQ(calls[0].response->statusCode, 404);
  EXPECT_THAT(calls[0].error.value_or(""), HasSubstr("404"));
}

TEST_F(RequestTest, FollowsRedirects) {
  std::vector<Call> calls = send(server_.url("/redirect"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].success);
  EXPECT_EQ(calls[0].data, "hello");
  EXPECT_EQ(calls[0].response->url, server_.url("/ok"));
}

TEST_F(RequestTest, FailuresWithoutAnAnswer) {
  RefusingPort refusing;
  struct Case {
    std::string name;
    std::string url;
    RequestHeaders headers;
    double timeout;
    std::string error;
  };
  const Case cases[] = {
      {"no answer within the time-out", server_.url("/hang"), {}, 0.3, "timed out"},
      {"refused connection", refusing.url(), {}, 5, "onnect"},
      {"not an http address", "file:///etc/passwd", {}, 5, "unsupported URL"},
      {"line break in the address", server_.url("/ok\r\nX: y"), {}, 5, "unsupported URL"},
      {"line break in a header", server_.url("/ok"), {{"X-Probe", "a\r\nInjected: 1"}}, 5, "invalid header"},
      {"colon in a header name", server_.url("/ok"), {{"X:Probe", "a"}}, 5, "invalid header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Call> calls = send(c.url, RequestMethod::get, {}, c.headers, c.timeout);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onGlobalQueue);
    EXPECT_FALSE(calls[0].success);
    EXPECT_FALSE(calls[0].data);
    EXPECT_FALSE(calls[0].response);
    EXPECT_THAT(calls[0].error.value_or(""), HasSubstr(c.error));
  }
}

TEST_F(RequestTest, MethodsParametersAndHeaders) {
  struct Case {
    std::string name;
    std::string target;
    RequestMethod method;
    RequestParameters parameters;
    std::string echoed;
  };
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
    std::vector<Call> calls = send(server_.url(c.target), c.method, c.parameters, {{"X-Probe", "probe"}});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].success);
    EXPECT_EQ(calls[0].data, c.echoed);
  }
}

}  // namespace
}  // namespace hollin
