#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

namespace network {

// The longest body an answer may have: a longer one fails with kURLErrorDataLengthExceedsMaximum.
inline constexpr std::size_t kMaxAnswerBodyBytes = 64 << 20;

// Sends one request through the current device's network and waits for the answer: the one way by
// which every request of the app, Corvilo and the client library leaves the app. Any thread.
//
// The device resolves no name. A request reaches a server only through the route its host has in
// the device's NetworkSettings (or the "*" route), to a loopback endpoint; without one it fails at
// once with kURLErrorCannotFindHost and a log line, and nothing leaves the machine. https is
// verified against the URL's host name and the device's trusted roots, never switched off.
// Redirects (at most 5) go the same way, each routed anew; 301, 302 and 303 go on as GET. The
// time-out covers the whole exchange. An answer of any status is a Response; every other outcome
// is an error of kURLErrorDomain whose cause says what went wrong. Header fields go in the order
// given, after the transfer's own (Host, Accept); the answer's fields come back in the order they
// arrived. A header name holding ":" or a header holding a line break is refused
// (kURLErrorBadURL) before anything is sent.
foundation::Result<Response> send(const Request& request);

namespace internal {
class TransferHandle;
}

// Requests that may share connections: after an answer the connection stays open (HTTP keep-alive)
// for the session's next request to the same host through the same route, until the server closes
// it or the session ends. Each request is routed and checked exactly as send() does; a connection
// is taken again only with the same route and trusted roots, so it was verified as a new one would
// be. Requests of one session run one at a time; any thread.
//
//   network::Session session;
//   for (const network::Request& request : posts) session.send(request);
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  foundation::Result<Response> send(const Request& request);

 private:
  std::mutex mutex_;
  std::unique_ptr<internal::TransferHandle> handle_;  // guarded by mutex_
};

}  // namespace network
