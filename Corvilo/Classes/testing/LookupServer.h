#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvilo::testing {

// The store's lookup service on 127.0.0.1: every lookup gets the status and body set last, and
// each request is kept as "METHOD target".
class LookupServer {
 public:
  LookupServer() {
    auto lookup = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.method + " " + request.target);
      response.status = status_;
      response.set_content(body_, "application/json");
    };
    server_.Post("/lookup", lookup);
    server_.Post("/cn/lookup", lookup);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be lost, and the join below would wait for ever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LookupServer() {
    server_.stop();
    thread_.join();
  }
  LookupServer(const LookupServer&) = delete;
  LookupServer& operator=(const LookupServer&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "{}";
  std::vector<std::string> requests_;
};

}  // namespace corvilo::testing
