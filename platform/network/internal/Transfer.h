#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/network/Request.h"
#include "platform/network/Route.h"

namespace network::internal {

// The scheme ("http" or "https") and the host of a URL, both lower-cased; an IPv6 host keeps its
// brackets. kURLErrorBadURL or kURLErrorUnsupportedURL for anything else.
struct Target {
  std::string scheme;
  std::string host;
};
foundation::Result<Target> parseTarget(const std::string& url);

// One exchange with a server, redirects not followed.
struct Hop {
  const std::string& url;
  Method method;
  const Headers& headers;
  const std::string& body;
  const Endpoint& endpoint;          // where the connection goes, whatever the URL's host
  const std::string& trustedRoots;   // PEM; the only roots an https server is checked against
  std::chrono::milliseconds timeLeft;
};

struct HopAnswer {
  long statusCode = 0;
  Headers headers;  // of the final answer, interim (1xx) answers left out
  std::string body;
  std::string redirectURL;  // absolute; empty when the answer is no redirect
};

// A libcurl handle and the connections it keeps open after its transfers. libcurl takes an open
// connection again only for the same scheme, host, endpoint and TLS settings (trusted roots
// included), so a reused connection was verified as a new one would be. One thread at a time.
class TransferHandle {
 public:
  TransferHandle();
  ~TransferHandle();
  TransferHandle(const TransferHandle&) = delete;
  TransferHandle& operator=(const TransferHandle&) = delete;

  void* curl() const { return curl_; }

 private:
  void* curl_;  // CURL*; nullptr when libcurl could not make one
};

// Runs the exchange over libcurl on the calling thread, on `handle`'s open connection to the
// endpoint when it has one. The connection goes to the endpoint alone: no name is looked up and no
// proxy is used. TLS names the URL's host and is verified against it and the trusted roots. Errors
// are of kURLErrorDomain, with libcurl's message as the cause.
foundation::Result<HopAnswer> transfer(const Hop& hop, TransferHandle& handle);

}  // namespace network::internal
