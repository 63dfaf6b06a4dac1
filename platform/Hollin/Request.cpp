/*
 * Builds an HTTP request from plain values and sends it on a global queue, where the handler also
 * runs. makeRequest puts the encoded parameters into the address for GET or into the body for
 * POST. The result of network::send then reaches the handler in one of three forms: a network
 * failure without data, a non-2xx answer with both data and error, or a 2xx answer without error.
 */
#include "platform/Hollin/Request.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/URLText.h"
#include "platform/network/URLLoading.h"

namespace hollin {
namespace {

// Names come out in the map's sorted order. Encoding both sides keeps separators inside values
// apart from real ones: {k: "v=1", n: "2"} gives "k=v%3D1&n=2".
std::string formEncoded(const RequestParameters& parameters) {
  std::string encoded;
  for (const auto& [name, value] : parameters) {
    if (!encoded.empty()) encoded += '&';
    encoded += foundation::percentEncoded(name) + '=' + foundation::percentEncoded(value);
  }
  return encoded;
}

std::string withQuery(const std::string& url, const std::string& query) {
  if (query.empty()) return url;
  // The query has to precede the fragment: "/a?x=1#f" with "q=2" becomes "/a?x=1&q=2#f".
  const size_t fragment = url.find('#');
  std::string base = url.substr(0, fragment);
  base += base.find('?') == std::string::npos ? '?' : '&';
  base += query;
  if (fragment != std::string::npos) base += url.substr(fragment);
  return base;
}

network::Request makeRequest(const std::string& url, RequestMethod method, const RequestParameters& parameters,
                             const RequestHeaders& headers, double timeout) {
  network::Request request;
  const std::string encoded = formEncoded(parameters);
  request.headers.assign(headers.begin(), headers.end());
  request.timeout = timeout;
  if (method == RequestMethod::get) {
    request.url = withQuery(url, encoded);
  } else {
    request.url = url;
    request.method = network::Method::post;
    request.body = encoded;
    // A Content-Type given by the caller wins, and an empty body gets none.
    if (!encoded.empty() && !network::headerValue(request.headers, "Content-Type")) {
      request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
  }
  return request;
}

}  // namespace

void request(const std::string& url, RequestMethod method, const RequestParameters& parameters,
             const RequestHeaders& headers, double timeout, ResponseHandler responseHandler) {
  network::Request outgoing = makeRequest(url, method, parameters, headers, timeout);
  // The task owns the request and the handler, since it can outlive the caller's arguments.
  dispatch::Queue::global()->async([outgoing = std::move(outgoing), handler = std::move(responseHandler)] {
    foundation::Result<network::Response> answer = network::send(outgoing);
    // Without a handler the request is still sent and its answer dropped.
    if (!handler) return;
    if (!answer) return handler(std::nullopt, false, std::nullopt, answer.error());
    network::Response& response = answer.value();
    const bool success = response.statusCode >= 200 && response.statusCode < 300;
    std::optional<foundation::Error> error;
    if (!success) {
      error = foundation::Error{kHTTPStatusErrorDomain, response.statusCode,
                                "HTTP status " + std::to_string(response.statusCode)};
    }
    handler(std::move(response.body), success, HTTPResponse{response.statusCode, std::move(response.url)}, error);
  });
}

}  // namespace hollin
