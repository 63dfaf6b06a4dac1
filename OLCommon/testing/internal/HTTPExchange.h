#pragma once

#include <string>
#include <string_view>

#include "OLCommon/testing/internal/TLSServer.h"
#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

namespace olcommon::testing::internal {

// One HTTP/1.1 request as it arrived: its fields in order, names as written.
struct HTTPRequest {
  std::string method;
  std::string target;
  network::Headers headers;
  std::string body;
};

// Reads one request with a body of Content-Length bytes (none without the field); an interim
// "100 Continue" goes out first when the client expects it. An error of kHTTPRefusalDomain whose
// code is the status to refuse it with (400 malformed, 413 too large, 501 a transfer coding), or
// code 0 when the connection ended before a whole request.
inline constexpr const char* kHTTPRefusalDomain = "CollectorHTTP";
foundation::Result<HTTPRequest> readRequest(TLSConnection& connection);

// Writes a whole answer, which says it closes the connection unless `keepOpen`; no Content-Type
// field when `contentType` is empty. False when the connection failed.
bool writeResponse(TLSConnection& connection, int status, std::string_view contentType, std::string_view body,
                   bool keepOpen = false);

}  // namespace olcommon::testing::internal
