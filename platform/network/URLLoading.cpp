/*
 * Carries a request through one or more hops until an answer is no redirect or something fails.
 * sendOn() checks the header fields and the URL, fixes a deadline, then for each hop asks wayTo()
 * for an endpoint and trusted roots and hands both to internal::transfer(). The free send() and
 * Session::send() differ only in the handle they pass: one made for the call, or one kept under a
 * mutex.
 */
#include "platform/network/URLLoading.h"

#include <chrono>
#include <cmath>
#include <string_view>

#include "platform/device/Device.h"
#include "platform/foundation/Log.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/URLError.h"
#include "platform/network/internal/Transfer.h"

namespace network {
namespace {

using Clock = std::chrono::steady_clock;

// The message of the redirect error in sendOn() spells this number out, so the two must change
// together.
constexpr int kMaxRedirects = 5;

bool hasLineBreakOrNul(std::string_view text) {
  // The length is given because the NUL would otherwise end the set after "\r\n".
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isSafeHeader(const std::string& name, const std::string& value) {
  // A colon in the name would shift where the value begins: "X:Y" with "a" would read as field X
  // with value "Y: a". A line break in either part would start a further field. Colons in the
  // value are fine.
  return !name.empty() && name.find(':') == std::string::npos && !hasLineBreakOrNul(name) &&
         !hasLineBreakOrNul(value);
}

Clock::duration timeoutOf(double seconds) {
  // NaN and infinity take the default too. A huge finite value is cut to 86400 seconds, since
  // converting it to clock ticks could overflow.
  if (!std::isfinite(seconds) || seconds <= 0) seconds = kDefaultTimeoutSeconds;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(seconds, 86400.0)));
}

bool turnsIntoGet(long status) { return status == 301 || status == 302 || status == 303; }

// How a request to `url` leaves the device, or why it cannot.
struct Way {
  Endpoint endpoint;
  std::string trustedRoots;  // for https
};

// Every request and every redirect passes here before anything is sent.
foundation::Result<Way> wayTo(const std::string& url) {
  foundation::Result<internal::Target> target = internal::parseTarget(url);
  if (!target) return target.error();
  // The order of the checks decides which error is reported: an offline device says so even for a
  // host without a route, and a missing route comes before missing roots.
  if (device::Device::current().connection().kind() == device::ConnectionKind::none) {
    return urlError(kURLErrorNotConnectedToInternet, "the device is offline");
  }
  const NetworkSettings settings(device::Device::current());
  std::optional<Endpoint> endpoint = settings.endpointFor(target.value().host);
  if (!endpoint) {
    foundation::logLine("Network: no route to " + target.value().host + "; the request fails unsent");
    return urlError(kURLErrorCannotFindHost, "no route to " + target.value().host);
  }
  Way way{*endpoint, {}};
  // Plain http leaves trustedRoots empty. For https an empty list ends the request here, before a
  // transfer is tried.
  if (target.value().scheme == "https") {
    way.trustedRoots = settings.trustedRootsPEM();
    if (way.trustedRoots.empty()) {
      foundation::logLine("Network: the device trusts no root certificate, so the https request to " +
                          target.value().host + " fails unsent");
      return urlError(kURLErrorServerCertificateUntrusted, "the device trusts no root certificate");
    }
  }
  return way;
}

// A refused server certificate leaves a line in the log, as a missing route does.
void logRefusedCertificate(const std::string& url, const foundation::Error& error) {
  if (error.code != kURLErrorServerCertificateUntrusted) return;
  foundation::Result<internal::Target> target = internal::parseTarget(url);
  const std::string host = target ? target.value().host : url;
  foundation::logLine("Network: refused the server of " + host + ": " + error.cause + "; the request fails");
}

// Sends `request` on `handle`, following redirects.
foundation::Result<Response> sendOn(const Request& request, internal::TransferHandle& handle) {
  for (const auto& [name, value] : request.headers) {
    if (!isSafeHeader(name, value)) return urlError(kURLErrorBadURL, "invalid header field " + name);
  }
  if (hasLineBreakOrNul(request.url)) return urlError(kURLErrorBadURL, "line break in the URL");
  // Fixed once, outside the loop: with a time-out of 10 seconds, a first hop that takes 4 leaves
  // about 6 for the next.
  const Clock::time_point deadline = Clock::now() + timeoutOf(request.timeout);

  std::string url = request.url;
  Method method = request.method;
  std::string body = request.body;
  for (int redirects = 0;; ++redirects) {
    foundation::Result<Way> way = wayTo(url);
    if (!way) return way.error();
    const auto timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions, so less than a whole millisecond counts as no time left.
    if (timeLeft.count() <= 0) return urlError(kURLErrorTimedOut, "no time left for " + url);

    foundation::Result<internal::HopAnswer> answer = internal::transfer(
        {url, method, request.headers, body, way.value().endpoint, way.value().trustedRoots, timeLeft}, handle);
    if (!answer) {
      logRefusedCertificate(url, answer.error());
      return answer.error();
    }
    internal::HopAnswer& hop = answer.value();
    // An empty redirectURL marks the final answer; `url` is by now the address of this last hop.
    if (hop.redirectURL.empty()) {
      return Response{hop.statusCode, std::move(url), std::move(hop.headers), std::move(hop.body)};
    }
    // `redirects` counts those already followed, so the fifth is still taken and a sixth fails,
    // after six transfers.
    if (redirects == kMaxRedirects) return urlError(kURLErrorHTTPTooManyRedirects, "more than 5 redirects");
    // Other redirect statuses, such as 307, keep the method and send the body again, which is why
    // each hop gets a copy.
    if (turnsIntoGet(hop.statusCode)) {
      method = Method::get;
      body.clear();
    }
    url = std::move(hop.redirectURL);
  }
}

}  // namespace

foundation::Result<Response> send(const Request& request) {
  internal::TransferHandle handle;
  return sendOn(request, handle);
}

Session::Session() : handle_(std::make_unique<internal::TransferHandle>()) {}

// Defined here, where TransferHandle is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
Session::~Session() = default;

foundation::Result<Response> Session::send(const Request& request) {
  // Held for the whole exchange, redirects included, so a second caller waits until the first has
  // its answer.
  std::lock_guard lock(mutex_);
  return sendOn(request, *handle_);
}

}  // namespace network
