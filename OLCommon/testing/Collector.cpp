/*
 * Runs an HTTPS server that records what clients upload and answers from a script. Each connection
 * is served by a loop that reads a request, turns it into a CollectedRequest, passes it to
 * State::take for recording and for an answer, then writes, resets or hangs. The script and the
 * recorded requests live in State, which the test's calls and the serving code share under one
 * mutex. The server holds its own reference to State, and callbacks run with the mutex released.
 */
#include "OLCommon/testing/Collector.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <stdexcept>
#include <utility>

#include "OLCommon/testing/internal/HTTPExchange.h"
#include "OLCommon/testing/internal/TLSServer.h"
#include "platform/device/Device.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/testing/TestAuthority.h"

namespace olcommon::testing {
namespace {

std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "Host.Example:8443" -> "host.example"; "[::1]:8443" -> "[::1]".
std::string hostOf(std::string field) {
  // Only a colon after the last bracket starts a port. In "[::1]" the last colon is at 2 and the
  // bracket at 4, so nothing is cut; in "[::1]:8443" the colon at 5 is cut off with the digits.
  const std::size_t bracket = field.rfind(']');
  const std::size_t colon = field.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) field.resize(colon);
  return lowerCased(std::move(field));
}

CollectedRequest collected(internal::HTTPRequest request) {
  CollectedRequest kept;
  // The host has to be read before the headers are moved out of the request below.
  kept.host = hostOf(network::headerValue(request.headers, "Host").value_or(""));
  kept.method = std::move(request.method);
  kept.path = std::move(request.target);
  kept.headers = std::move(request.headers);
  kept.body = std::move(request.body);
  if (kept.body.empty()) {
    kept.envelope = foundation::Error{"Collector", 1, "no body"};
  } else {
    kept.envelope = readEnvelope(kept.body);
  }
  return kept;
}

// Looks for "close" anywhere in the field, in any case, so a list such as "Keep-Alive, Close"
// counts. A request without the field does not ask to close.
bool asksToClose(const internal::HTTPRequest& request) {
  return lowerCased(network::headerValue(request.headers, "Connection").value_or("")).find("close") !=
         std::string::npos;
}

}  // namespace

struct Collector::State {
  mutable std::mutex mutex;
  std::vector<CollectedRequest> requests;  // guarded by mutex
  std::deque<Answer> queued;               // guarded by mutex
  Answer standing = Answer::accepted();    // guarded by mutex
  std::map<std::string, Responder> byPath;  // guarded by mutex
  std::function<void(const CollectedRequest&)> observer;  // guarded by mutex
  std::atomic<int> connections = 0;
  std::atomic<bool> keepConnections = false;

  // Keeps the request and picks its answer.
  Answer take(CollectedRequest request) {
    // The observer is copied under the lock and called outside it, so it may call back into the
    // collector, for example requests(), without deadlock. The request is already recorded by
    // then.
    std::function<void(const CollectedRequest&)> notify;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      notify = observer;
    }
    if (notify) notify(request);
    // The answer is chosen only after the observer returns, so one that calls answerNext can still
    // supply the answer to this very request if the queue was empty. With several connections,
    // another request may take a queued answer in between, so answers need not follow the order of
    // recording.
    std::unique_lock lock(mutex);
    // The query plays no part in the match: "/zcfg?a=1" looks up "/zcfg". Without a '?' the whole
    // target is used.
    const std::string path = request.path.substr(0, request.path.find('?'));
    if (auto it = byPath.find(path); it != byPath.end()) {
      // Copied because answerPath may replace the entry once the lock is released. This branch
      // leaves the queue untouched, so a queued answer waits for a request to some other path.
      const Responder respond = it->second;
      lock.unlock();
      return respond(request);
    }
    if (queued.empty()) return standing;
    Answer next = std::move(queued.front());
    queued.pop_front();
    return next;
  }
};

struct Collector::Server {
  // The initialisers depend on the declaration order of the members: the authority exists before
  // it issues, and the certificate and key exist before the TLS server gets pointers to them.
  Server(const std::vector<std::string>& hostNames, int port, std::shared_ptr<State> state)
      : issued(authority.issue(hostNames)),
        tls(issued.certificate.get(), issued.key.get(),
            [state = std::move(state)](internal::TLSConnection& connection) { serve(*state, connection); }, port) {}

  static void serve(State& state, internal::TLSConnection& connection) {
    // The atomic increment gives each connection its own number, starting at 1, which all its
    // requests carry.
    const int number = ++state.connections;
    for (;;) {
      foundation::Result<internal::HTTPRequest> request = internal::readRequest(connection);
      if (!request) {
        const foundation::Error& refusal = request.error();
        // A refusal's code doubles as the HTTP status to send; code 0 ends the connection without
        // a response. Either way the request never reaches take(), and the connection ends even
        // when connections are being kept.
        if (refusal.code != 0) {
          internal::writeResponse(connection, static_cast<int>(refusal.code), "text/plain",
                                  refusal.localizedDescription + "\n");
        }
        return;
      }
      // Decided before the request is moved from on the next line. The flag is read for each
      // request, so keepConnections() also affects connections already open.
      const bool keepOpen = state.keepConnections && !asksToClose(request.value());
      CollectedRequest kept = collected(std::move(request).value());
      kept.connection = number;
      const Answer answer = state.take(std::move(kept));
      switch (answer.kind) {
        case Answer::Kind::reply:
          // The loop reads another request only if the response was written and the connection is
          // to stay open; a failed write ends it.
          if (internal::writeResponse(connection, answer.status, answer.contentType, answer.body, keepOpen) && keepOpen) {
            continue;
          }
          return;
        case Answer::Kind::reset: connection.reset(); return;
        case Answer::Kind::hang: connection.waitForPeer(); return;
      }
    }
  }

  network::testing::TestAuthority authority{"Brenvik Collector Root"};
  network::testing::TestAuthority::Issued issued;
  internal::TLSServer tls;  // declared last: stopped first
};

// The state must exist before the server, which can start serving with it at once.
Collector::Collector(const std::vector<std::string>& hostNames, int port)
    : state_(std::make_shared<State>()), server_(std::make_unique<Server>(hostNames, port, state_)) {}

Collector::~Collector() = default;

int Collector::port() const { return server_->tls.port(); }

std::string Collector::endpoint() const { return "127.0.0.1:" + std::to_string(port()); }

std::string Collector::authorityPEM() const { return server_->authority.pem(); }

void Collector::serveOnDevice(const device::Device& device) const {
  network::NetworkSettings settings(device);
  // The route is set first, and trust is not attempted if that fails. If trust fails, the route
  // already set is not undone here.
  if (!settings.setRoute("*", endpoint()) || !settings.trust(authorityPEM())) {
    throw std::runtime_error("cannot route the device to the collector");
  }
}

void Collector::answer(Answer standing) {
  std::lock_guard lock(state_->mutex);
  state_->standing = std::move(standing);
}

void Collector::answerPath(const std::string& path, Answer answer) {
  // A fixed answer becomes a responder that returns a copy each time, so take() handles both kinds
  // alike.
  answerPath(path, [answer = std::move(answer)](const CollectedRequest&) { return answer; });
}

void Collector::answerPath(const std::string& path, Responder respond) {
  std::lock_guard lock(state_->mutex);
  state_->byPath[path] = std::move(respond);
}

void Collector::answerNext(Answer next) {
  std::lock_guard lock(state_->mutex);
  state_->queued.push_back(std::move(next));
}

void Collector::keepConnections() { state_->keepConnections = true; }

std::vector<CollectedRequest> Collector::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// Replaces the previous observer; an empty function turns observation off. A call already under
// way finishes with the observer it copied.
void Collector::onRequest(std::function<void(const CollectedRequest&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->observer = std::move(observer);
}

}  // namespace olcommon::testing
