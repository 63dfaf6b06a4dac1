#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/network/testing/LoopbackHTTPSServer.h"
#include "platform/network/testing/ScriptedAnswers.h"

namespace brenvik::testing {

// The store's lookup service for the featured apps, and their icons, on 127.0.0.1 over TLS: each
// lookup gets the status and body set last and is kept as "GET target"; "/icons/NAME.png" answers
// a few bytes. The device's route for the shipped host leads here, and the device trusts the
// server's test authority.
class LookupService {
 public:
  static constexpr const char* kShippedHost = "featured-lookup.brenvik.test";

  explicit LookupService(const device::Device& device) {
    https_.server().Get("/lookup", lookups_.handler());
    https_.server().Get(R"(/icons/(\w+)\.png)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("png:" + request.matches[1].str(), "image/png");
    });
    https_.start();
    https_.serveOnDevice(device, kShippedHost);
  }

  static std::string address() { return std::string("https://") + kShippedHost; }
  void answer(int status, std::string body) { lookups_.answer(status, std::move(body)); }
  std::vector<std::string> lookups() { return lookups_.requests(); }

 private:
  network::testing::ScriptedAnswers lookups_;
  network::testing::LoopbackHTTPSServer https_{{kShippedHost}};  // declared last: stopped first
};

}  // namespace brenvik::testing
