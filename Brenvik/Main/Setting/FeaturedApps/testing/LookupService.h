#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvik::testing {

// The store's lookup service and the icons on 127.0.0.1: each lookup gets the status and body set
// last and is kept as its target; "/icons/NAME" answers a few bytes.
class LookupService {
 public:
  LookupService() {
    server_.Get("/lookup", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      lookups_.push_back(request.target);
      response.status = status_;
      response.set_content(body_, "application/json");
    });
    server_.Get(R"(/icons/(\w+)\.png)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("png:" + request.matches[1].str(), "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing before the server runs.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LookupService() {
    server_.stop();
    thread_.join();
  }
  LookupService(const LookupService&) = delete;
  LookupService& operator=(const LookupService&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::vector<std::string> lookups() {
    std::lock_guard lock(mutex_);
    return lookups_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "{}";
  std::vector<std::string> lookups_;
};

}  // namespace brenvik::testing
