/*
 * Builds the errors of the URL-loading domain: the code selects a fixed description, while the
 * cause is handed on as given. Callers therefore supply only the code and the detail of the one
 * failure.
 */
#include "platform/network/URLError.h"

namespace network {
namespace {

const char* describe(URLErrorCode code) {
  // There is no default, so a compiler that checks switches over enums can point out a code added
  // without a description.
  switch (code) {
    case kURLErrorBadURL: return "unsupported URL";
    case kURLErrorTimedOut: return "The request timed out.";
    // The same words as for kURLErrorBadURL: only the code tells the two apart.
    case kURLErrorUnsupportedURL: return "unsupported URL";
    case kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case kURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case kURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case kURLErrorBadServerResponse: return "The server returned a bad response.";
    case kURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case kURLErrorDataLengthExceedsMaximum: return "The resource exceeds the maximum size.";
    case kURLErrorSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case kURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    case kURLErrorUnknown: break;
  }
  return "An unknown error occurred.";
}

}  // namespace

foundation::Error urlError(URLErrorCode code, std::string cause) {
  return foundation::Error{kURLErrorDomain, code, describe(code), std::move(cause)};
}

}  // namespace network
