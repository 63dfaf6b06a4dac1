#pragma once

#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/testing/ServerThread.h"
#include "platform/network/testing/TestAuthority.h"

namespace network::testing {

// An HTTPS server on 127.0.0.1 with a certificate for `hostNames` from its own test authority.
// Add handlers to server(), then start(); the server stops when destroyed.
//
//   network::testing::LoopbackHTTPSServer https;
//   https.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { ... });
//   https.start();
//   https.serveOnDevice(device::Device::current(), "api.brenvik.test");
class LoopbackHTTPSServer {
 public:
  explicit LoopbackHTTPSServer(const std::vector<std::string>& hostNames = {"*.brenvik.test"})
      : issued_(authority_.issue(hostNames)), server_(issued_.certificate.get(), issued_.key.get()) {
    if (!server_.is_valid()) throw std::runtime_error("cannot set up the TLS server");
  }
  LoopbackHTTPSServer(const LoopbackHTTPSServer&) = delete;
  LoopbackHTTPSServer& operator=(const LoopbackHTTPSServer&) = delete;

  httplib::SSLServer& server() { return server_; }
  const TestAuthority& authority() const { return authority_; }

  void start() { running_ = std::make_unique<ServerThread>(server_); }
  // "127.0.0.1:PORT"; only once started.
  std::string endpoint() const { return running_->endpoint(); }

  // Routes `host` ("*" for every host) here and makes the device trust the authority.
  void serveOnDevice(const device::Device& device, const std::string& host = "*") const {
    NetworkSettings settings(device);
    if (!settings.setRoute(host, endpoint()) || !settings.trust(authority_.pem())) {
      throw std::runtime_error("cannot route the device to the TLS server");
    }
  }

 private:
  TestAuthority authority_;
  TestAuthority::Issued issued_;
  httplib::SSLServer server_;
  std::unique_ptr<ServerThread> running_;  // declared last: stopped before the server goes
};

}  // namespace network::testing
