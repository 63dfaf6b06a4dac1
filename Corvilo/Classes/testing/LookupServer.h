#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/network/testing/LoopbackHTTPSServer.h"

namespace corvilo::testing {

// The store's lookup service on 127.0.0.1, over TLS: every lookup gets the status and body set
// last, and each request is kept as "METHOD target". The device's route for the shipped lookup
// host leads here and the device trusts the server's test authority.
class LookupServer {
 public:
  static constexpr const char* kShippedHost = "store-lookup.brenvik.test";

  explicit LookupServer(const device::Device& device) {
    auto lookup = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.method + " " + request.target);
      response.status = status_;
      response.set_content(body_, "application/json");
    };
    https_.server().Post("/lookup", lookup);
    https_.server().Post("/cn/lookup", lookup);
    https_.start();
    https_.serveOnDevice(device, kShippedHost);
  }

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
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "{}";
  std::vector<std::string> requests_;
  network::testing::LoopbackHTTPSServer https_{{kShippedHost}};  // declared last: stopped first
};

}  // namespace corvilo::testing
