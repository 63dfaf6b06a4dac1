#pragma once

#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/network/testing/LoopbackHTTPSServer.h"
#include "platform/network/testing/ScriptedAnswers.h"

namespace corvilo::testing {

// The store's lookup service on 127.0.0.1, over TLS: every lookup gets the status and body set
// last, and each request is kept as "METHOD target". The device's route for the shipped lookup
// host leads here and the device trusts the server's test authority.
class LookupServer {
 public:
  static constexpr const char* kShippedHost = "store-lookup.brenvik.test";

  explicit LookupServer(const device::Device& device) {
    https_.server().Post("/lookup", lookups_.handler());
    https_.server().Post("/cn/lookup", lookups_.handler());
    https_.start();
    https_.serveOnDevice(device, kShippedHost);
  }

  void answer(int status, std::string body) { lookups_.answer(status, std::move(body)); }
  std::vector<std::string> requests() { return lookups_.requests(); }

 private:
  network::testing::ScriptedAnswers lookups_;
  network::testing::LoopbackHTTPSServer https_{{kShippedHost}};  // declared last: stopped first
};

}  // namespace corvilo::testing
