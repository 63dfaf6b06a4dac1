#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace hollin {

// The second case carries the store lookup: its query is in the address, so a POST with an empty
// body asks the same as a GET would.
enum class RequestMethod { get = 0, post = 1 };

struct HTTPResponse {
  long statusCode = 0;
  std::string url;  // where the answer came from, after redirects
};

using RequestParameters = std::map<std::string, std::string>;
using RequestHeaders = std::map<std::string, std::string>;

// Called once per request. `data` is the body whenever a server answered; `response` is there with
// it. `success` means a 2xx answer. `error` describes any other outcome: a failure of the device's
// network (network::send) or, with the answer, a non-2xx status.
using ResponseHandler = std::function<void(const std::optional<std::string>& data, bool success,
                                           const std::optional<HTTPResponse>& response,
                                           const std::optional<foundation::Error>& error)>;

// The domain of the error that comes with a non-2xx answer; its code is the status.
inline constexpr const char* kHTTPStatusErrorDomain = "HTTPStatus";

// Sends one HTTP(S) request through the device's network (network::send) on a global queue of the
// current device and calls `responseHandler` there, exactly once, when the answer is in or
// `timeout` seconds have passed. Parameters go into the query for GET and into a form body for
// POST.
void request(const std::string& url, RequestMethod method, const RequestParameters& parameters,
             const RequestHeaders& headers, double timeout, ResponseHandler responseHandler);

}  // namespace hollin
