/*
 * Posts the configuration fetch and the exposure log as JSON and turns each answer into a status,
 * a result and an error. Both requests check their host first and then share post, which writes
 * the body, sends it from the global queue and hands the outcome to the serial callback queue. The
 * operations are static and work through the shared instance, whose one field is that queue.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWork.h"

#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/internal/RemoteConfigRequests.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/internal/HostName.h"
#include "OLCommon/network/ServiceHosts.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "platform/dispatch/Queue.h"
#include "platform/network/URLError.h"
#include "platform/network/URLLoading.h"

namespace olcommon {
namespace {

using internal::isPlainHostName;

constexpr const char* kFetchPath = "/v1/fetch";
constexpr const char* kABLogPath = "/ablog";
constexpr long kUnwritableBodyCode = 2;
constexpr long kRefusedCode = 3;

struct Outcome {
  OLRemoteConfigRequestStatus status;
  std::optional<nlohmann::json> result;
  std::optional<foundation::Error> error;
};

Outcome failure(foundation::Error error) { return {OLRemoteConfigRequestStatus::failed, std::nullopt, std::move(error)}; }

Outcome refusal() {
  return {OLRemoteConfigRequestStatus::refused, std::nullopt, foundation::Error{kRemoteConfigErrorDomain, kRefusedCode, ""}};
}

// Only a 2xx answer with a body is received; its body is the result when it is JSON.
Outcome outcomeOf(foundation::Result<network::Response> answer) {
  // A transport error reaches the handler as it is, in its own domain; only refusals and
  // unwritable bodies use kRemoteConfigErrorDomain.
  if (!answer) return failure(std::move(answer).error());
  const network::Response& response = answer.value();
  if (response.statusCode < 200 || response.statusCode > 299) {
    return failure(network::urlError(network::kURLErrorBadServerResponse,
                                     "the server answered " + std::to_string(response.statusCode)));
  }
  // This also fails a bodiless success such as 204, which passed the range check above.
  if (response.body.empty()) return failure(network::urlError(network::kURLErrorBadServerResponse, "an empty answer"));
  // Received does not promise a result: a 200 answer with the body "ok" is received with no result
  // and no error, so a handler has to check the result as well.
  return {OLRemoteConfigRequestStatus::received, OLUtils::JSONValue(response.body), std::nullopt};
}

// An empty handler is allowed; calling an empty std::function would throw.
void call(const OLRemoteConfigCompletion& handler, Outcome outcome) {
  if (handler) handler(outcome.status, std::move(outcome.result), std::move(outcome.error));
}

}  // namespace

OLRemoteConfigNetWork& OLRemoteConfigNetWork::shareInstance() {
  internal::RemoteConfigRequests& shared = LibraryContext::current().remoteConfigRequests();
  return internal::madeOnce(shared.networkOnce, shared.network, [] { return std::make_unique<OLRemoteConfigNetWork>(); });
}

OLRemoteConfigNetWork::OLRemoteConfigNetWork()
    : callbackQueue_(dispatch::Queue::serial("com.ostrel.remoteconfig.callback")) {}

bool OLRemoteConfigNetWork::checkValidPost() const {
  return isPlainHostName(ServiceHosts::ofMainBundle().remoteConfigFetch);
}

void OLRemoteConfigNetWork::fetchWithCompletionHandler(OLRemoteConfigCompletion handler) {
  OLRemoteConfigNetWorkParam& record = OLRemoteConfigNetWorkParam::shareInstance();
  // The refresh must come before param() is read, or the request would carry the parameters of an
  // earlier one.
  record.getNewestParam();
  fetchWithParam(record.param(), std::move(handler));
}

void OLRemoteConfigNetWork::fetchWithParam(const nlohmann::json& param, OLRemoteConfigCompletion handler) {
  const OLRemoteConfigNetWork& shared = shareInstance();
  // A refusal runs the handler before this call returns, so a caller must not hold a lock that its
  // handler takes.
  if (!shared.checkValidPost()) return call(handler, refusal());
  shared.post(ServiceHosts::ofMainBundle().remoteConfigFetch, kFetchPath, param, std::move(handler));
}

void OLRemoteConfigNetWork::reportWithParam(const nlohmann::json& reports, OLRemoteConfigCompletion handler) {
  const std::string host = ServiceHosts::ofMainBundle().remoteConfigABLog;
  // The log has its own host, so reports can be refused while fetches still go out, and the other
  // way round.
  if (!isPlainHostName(host)) return call(handler, refusal());
  shareInstance().post(host, kABLogPath, reports, std::move(handler));
}

void OLRemoteConfigNetWork::post(const std::string& host, const char* path, const nlohmann::json& body,
                                 OLRemoteConfigCompletion handler) const {
  std::optional<std::string> text = OLUtils::JSONFragment(body);
  // This failure also goes through the callback queue, so once the host is accepted the handler is
  // not called from inside post.
  if (!text) {
    // Nothing worth sending: the server could not read a request without its body.
    callbackQueue_->async([handler = std::move(handler)] {
      call(handler, failure({kRemoteConfigErrorDomain, kUnwritableBodyCode, "the body cannot be written as JSON"}));
    });
    return;
  }
  // The host is joined into the address unchanged, which is why both callers check it with
  // isPlainHostName before they come here.
  network::Request request{.url = "https://" + host + path,
                           .method = network::Method::post,
                           .headers = {{"Content-Type", "application/json"}},
                           .body = std::move(*text),
                           .timeout = internal::uploadTimeout()};
  // The block takes the queue's shared pointer and not this, so it does not depend on the
  // instance. send returns the answer itself, so its worker is busy until the answer or the
  // timeout.
  dispatch::Queue::global()->async(
      [request = std::move(request), queue = callbackQueue_, handler = std::move(handler)]() mutable {
        Outcome outcome = outcomeOf(network::send(request));
        // Handlers run one after another here, so a slow one delays the answers behind it.
        queue->async([handler = std::move(handler), outcome = std::move(outcome)]() mutable {
          call(handler, std::move(outcome));
        });
      });
}

}  // namespace olcommon
