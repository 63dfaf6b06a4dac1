#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace network {

// Failures of a request, in the platform's URL-loading error domain.
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

enum URLErrorCode : long {
  kURLErrorUnknown = -1,
  kURLErrorBadURL = -1000,
  kURLErrorTimedOut = -1001,
  kURLErrorUnsupportedURL = -1002,
  kURLErrorCannotFindHost = -1003,
  kURLErrorCannotConnectToHost = -1004,
  kURLErrorNetworkConnectionLost = -1005,
  kURLErrorHTTPTooManyRedirects = -1007,
  kURLErrorBadServerResponse = -1011,
  kURLErrorNotConnectedToInternet = -1009,
  kURLErrorDataLengthExceedsMaximum = -1103,
  kURLErrorSecureConnectionFailed = -1200,
  kURLErrorServerCertificateUntrusted = -1202,
};

// The error of `code` with the platform's description of it and `cause`, what went wrong beneath
// (libcurl's message, the missing route).
foundation::Error urlError(URLErrorCode code, std::string cause);

}  // namespace network
