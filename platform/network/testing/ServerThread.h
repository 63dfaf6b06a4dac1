#pragma once

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace network::testing {

// Runs an httplib server (plain or TLS) on 127.0.0.1 in a thread of its own, from construction to
// destruction. Add the handlers before making it.
//
//   httplib::Server server;
//   server.Get("/ok", ...);
//   network::testing::ServerThread running(server);
//   network::NetworkSettings(device).setRoute("*", running.endpoint());
class ServerThread {
 public:
  explicit ServerThread(httplib::Server& server) : server_(server) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing before the server runs: a quick test would otherwise wait forever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~ServerThread() {
    server_.stop();
    thread_.join();
  }
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:PORT", as a route names it.
  std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server& server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace network::testing
