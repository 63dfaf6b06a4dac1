/*
 * Accepts TLS connections on the loopback address with blocking sockets. One acceptor thread takes
 * connections and starts a worker thread for each, which does the handshake, runs the handler and
 * closes the socket. The threads share stopping_ and the worker list; finished workers are joined
 * when a later connection arrives or at destruction. Stopping follows a fixed order: set the flag,
 * wake and join the acceptor, shut the open sockets down to wake their handlers, then join the
 * workers.
 */
#include "OLCommon/testing/internal/TLSServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace olcommon::testing::internal {
namespace {

// A stalled client cannot hold a connection longer than this.
constexpr int kIdleSeconds = 120;

// Reads errno, so call it before anything else can change that.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("collector: " + what + ": " + std::strerror(errno));
}

// Writes to a connection the client closed fail with EPIPE instead of ending the process: the
// signal such a write raises is held back on this thread, which never takes it.
void holdBackBrokenPipeSignals() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// A socket call that runs out of time makes the TLS call fail, so the handler sees 0 from read or
// false from writeAll.
void setIdleTimeout(int socket) {
  timeval idle{kIdleSeconds, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
}

}  // namespace

std::size_t TLSConnection::read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  if (SSL_read_ex(ssl_, buffer, size, &got) != 1) return 0;
  return got;
}

bool TLSConnection::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) != 1) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

void TLSConnection::waitForPeer() {
  // Bytes OpenSSL has already decrypted no longer show on the socket, so poll could sleep although
  // read has data to give.
  if (SSL_pending(ssl_) > 0) return;
  pollfd watched{socket_, POLLIN, 0};
  while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
  }
}

TLSServer::TLSServer(X509* certificate, EVP_PKEY* key, Handler handler, int port)
    : context_(SSL_CTX_new(TLS_server_method())), handler_(std::move(handler)) {
  if (!context_ || SSL_CTX_use_certificate(context_.get(), certificate) != 1 ||
      SSL_CTX_use_PrivateKey(context_.get(), key) != 1 || SSL_CTX_check_private_key(context_.get()) != 1) {
    throw std::runtime_error("collector: cannot set up TLS");
  }
  // Makes a blocking read carry on past records without application data; otherwise read could
  // return 0 and look like the end of the stream.
  SSL_CTX_set_mode(context_.get(), SSL_MODE_AUTO_RETRY);
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) fail("socket");
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // close may overwrite errno, which fail is about to report.
    const int error = errno;
    close(listener_);
    errno = error;
    fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  // The port actually bound, which differs from the argument when that was 0.
  port_ = ntohs(address.sin_port);
  // Started last: the thread uses the members set up above at once, and the destructor that joins
  // it does not run if the constructor throws.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TLSServer::~TLSServer() {
  stopping_ = true;
  // Wakes the blocked accept4, which then finds stopping_ set. The descriptor is closed only after
  // the join, so its number cannot be reused while the acceptor still holds it.
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  {
    std::lock_guard lock(workersMutex_);
    for (Worker& worker : workers_) {
      // A closed socket's number may already belong to another descriptor, hence the check of
      // `open`.
      if (worker.open) shutdown(worker.socket, SHUT_RDWR);
    }
  }
  // With the acceptor gone the list no longer changes; each worker only closes its own socket.
  for (Worker& worker : workers_) worker.thread.join();
}

void TLSServer::acceptLoop() {
  while (!stopping_) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      if (stopping_) return;
      continue;  // EINTR, or a connection that went before it was taken
    }
    std::lock_guard lock(workersMutex_);
    reapFinishedLocked();
    if (stopping_) {
      close(socket);
      return;
    }
    // A std::list keeps its elements in place, so the reference the thread holds stays valid while
    // others are added or erased.
    Worker& worker = workers_.emplace_back(socket);
    worker.thread = std::thread([this, &worker] { serve(worker); });
  }
}

void TLSServer::serve(Worker& worker) {
  holdBackBrokenPipeSignals();
  setIdleTimeout(worker.socket);
  SSL* ssl = SSL_new(context_.get());
  if (ssl != nullptr && SSL_set_fd(ssl, worker.socket) == 1 && SSL_accept(ssl) == 1) {
    TLSConnection connection(ssl, worker.socket);
    handler_(connection);
    if (connection.isReset()) {
      // Lingering for zero seconds makes close send a reset and drop unsent data; the TLS close is
      // skipped for the same reason.
      linger abrupt{1, 0};
      setsockopt(worker.socket, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    } else {
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  {
    // Closing and clearing `open` under one lock keeps the destructor from shutting down a number
    // that is no longer this worker's.
    std::lock_guard lock(workersMutex_);
    close(worker.socket);
    worker.open = false;
  }
  // Must stay the last use of `worker`: once it is true the acceptor may join the thread and erase
  // the element.
  worker.done = true;
}

void TLSServer::reapFinishedLocked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = workers_.erase(it);
  }
}

}  // namespace olcommon::testing::internal
