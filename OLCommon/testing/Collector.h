#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OLCommon/testing/CollectorAnswer.h"
#include "OLCommon/testing/EnvelopeReader.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

namespace device {
class Device;
}

namespace olcommon::testing {

// One request as the collector received it.
struct CollectedRequest {
  std::string host;  // of the Host field, lower-cased, without a port
  std::string method;
  std::string path;  // the request target as sent
  network::Headers headers;  // in the order they arrived, names as written
  std::string body;
  int connection = 0;  // which connection it came over: 1 for the collector's first, and so on
  // The body read as an envelope (EnvelopeReader.h), or why it is none.
  foundation::Result<EnvelopeReading> envelope = foundation::Error{};

  std::optional<std::string> header(std::string_view name) const { return network::headerValue(headers, name); }
};

// The client library's upload service for tests and the brenvik-collector tool: an HTTPS server on
// 127.0.0.1 with a certificate, from a test authority made at start, for the hosts it serves (by
// default the shipped service hosts, ServiceHosts.h). It keeps every request, reads each body as
// an envelope with its own code, and answers from a script: the queued answers first, one per
// request, then the standing one (by default Answer::accepted()); a request to a path given its own
// answer (answerPath) takes that one, whatever is queued. A malformed request is refused
// (400, 413 or 501) and not kept. Each answer closes its connection unless keepConnections() was
// called. Any thread.
//
//   olcommon::testing::Collector collector;
//   collector.serveOnDevice(*device);   // route * here, trust the authority
//   collector.answerNext(olcommon::testing::Answer{.status = 500});
//   ... the app uploads ...
//   EXPECT_EQ(collector.requests().at(0).path, "/zcfg");
class Collector {
 public:
  // `port` 0 takes a free one. Throws std::runtime_error when it cannot start.
  explicit Collector(const std::vector<std::string>& hostNames = ServiceHosts::shipped().certificateNames(),
                     int port = 0);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  int port() const;
  // "127.0.0.1:PORT", as a route names it.
  std::string endpoint() const;
  // The test authority's root certificate, PEM-encoded: what a device is told to trust.
  std::string authorityPEM() const;
  // Routes every host of the device here and makes it trust the authority. Throws
  // std::runtime_error when the device refuses.
  void serveOnDevice(const device::Device& device) const;

  // The answer of every request that finds no queued one.
  void answer(Answer standing);
  // Queues an answer for the next request.
  void answerNext(Answer next);
  // From now on a connection stays open after an answer for the client's next request (HTTP
  // keep-alive), unless the request asks to close it.
  void keepConnections();
  // The answer of every request to `path` (the request target without its query).
  void answerPath(const std::string& path, Answer answer);
  // The same, made for each request by `respond`, called on the server's thread.
  using Responder = std::function<Answer(const CollectedRequest&)>;
  void answerPath(const std::string& path, Responder respond);

  std::vector<CollectedRequest> requests() const;
  // Called on the server's thread with each request kept, before it is answered.
  void onRequest(std::function<void(const CollectedRequest&)> observer);

 private:
  struct State;

  std::shared_ptr<State> state_;
  struct Server;
  std::unique_ptr<Server> server_;  // declared last: stopped before the state goes
};

// The request as text: method, URL and size; each field; for an envelope its fields, whether it
// is sound (or each fault) and its JSON text, indented.
std::string describeRequest(const CollectedRequest& request);

}  // namespace olcommon::testing
