#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace network {

// Failures of the device's network settings: a route or a certificate that cannot be taken.
inline constexpr const char* kNetworkSettingsErrorDomain = "NetworkSettings";
enum NetworkSettingsErrorCode : long {
  kBadRouteHost = 1,
  kBadEndpoint = 2,
  kNotLoopback = 3,
  kNoSuchRoute = 4,
  kUnreadableCertificate = 5,
  kNotACertificate = 6,
  kCannotStore = 7,
};

foundation::Error settingsError(NetworkSettingsErrorCode code, std::string description, std::string cause = {});

// Where a route leads: a loopback address and a port.
struct Endpoint {
  std::string address;  // "127.0.0.1" or "::1"
  int port = 0;

  // "127.0.0.1:8443", "[::1]:8443"
  std::string text() const;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// "ADDRESS:PORT": an IPv4 loopback address (127.0.0.0/8) or "[::1]", and a port from 1 to 65535.
// Names are refused: taking one would need a lookup.
foundation::Result<Endpoint> parseEndpoint(std::string_view text);

// "*", or a host name or IPv4 address as a URL writes it (letters, digits, "-" and "." without a
// leading "." or "-"), lower-cased; an error for anything else.
foundation::Result<std::string> parseRouteHost(std::string_view text);

}  // namespace network
