#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace olcommon::testing::internal {

// One connection accepted by TLSServer, after its handshake. Reads and writes block.
class TLSConnection {
 public:
  TLSConnection(SSL* ssl, int socket) : ssl_(ssl), socket_(socket) {}

  // Up to `size` bytes; 0 at the end of the stream or on an error.
  std::size_t read(char* buffer, std::size_t size);
  bool writeAll(std::string_view bytes);
  // Returns once the peer sends more or closes, or the server stops.
  void waitForPeer();
  // Ends the connection with a TCP reset instead of a TLS close.
  void reset() { reset_ = true; }
  bool isReset() const { return reset_; }

 private:
  SSL* ssl_;
  int socket_;
  bool reset_ = false;
};

// A TLS server on 127.0.0.1 with one certificate, running `handler` for each connection on a
// thread of its own. Throws std::runtime_error when it cannot start. Stopping (destruction) takes
// no new connection, shuts the open ones down and waits for their handlers.
class TLSServer {
 public:
  using Handler = std::function<void(TLSConnection&)>;

  // `port` 0 takes a free one.
  TLSServer(X509* certificate, EVP_PKEY* key, Handler handler, int port = 0);
  ~TLSServer();
  TLSServer(const TLSServer&) = delete;
  TLSServer& operator=(const TLSServer&) = delete;

  int port() const { return port_; }

 private:
  struct Worker {
    explicit Worker(int connected) : socket(connected) {}
    int socket;
    bool open = true;  // guarded by workersMutex_
    std::atomic<bool> done = false;
    std::thread thread;
  };
  struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };

  void acceptLoop();
  void serve(Worker& worker);
  void reapFinishedLocked();  // requires workersMutex_

  std::unique_ptr<SSL_CTX, ContextDeleter> context_;
  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex workersMutex_;
  std::list<Worker> workers_;  // guarded by workersMutex_
  std::thread acceptor_;
};

}  // namespace olcommon::testing::internal
