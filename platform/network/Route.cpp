/*
 * Turns the two texts of a route, its host and its endpoint, into checked values or into errors of
 * the network settings domain. What the parsers return is normalised: hosts in lower case, the
 * IPv6 address as ::1. Endpoint::text() writes the form that parseEndpoint() reads, so the two
 * must change together.
 */
#include "platform/network/Route.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace network {
namespace {

bool isHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

std::optional<int> parsePort(std::string_view text) {
  int port = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character that is no digit, so "80x" leaves `end` short of the
  // text. An empty text fails on the status first, which keeps front() from being called on it.
  if (status != std::errc() || end != text.data() + text.size() || text.front() == '+') return std::nullopt;
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

foundation::Error badEndpoint(std::string_view text) {
  return settingsError(kBadEndpoint, "'" + std::string(text) + "' is not ADDRESS:PORT (such as 127.0.0.1:8443)");
}

}  // namespace

foundation::Error settingsError(NetworkSettingsErrorCode code, std::string description, std::string cause) {
  return foundation::Error{kNetworkSettingsErrorDomain, code, std::move(description), std::move(cause)};
}

std::string Endpoint::text() const {
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

foundation::Result<Endpoint> parseEndpoint(std::string_view text) {
  // The last colon divides address and port, since an IPv6 address has colons of its own:
  // "[::1]:80" gives "[::1]" and "80".
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return badEndpoint(text);
  std::string_view address = text.substr(0, colon);
  const std::optional<int> port = parsePort(text.substr(colon + 1));
  if (!port) return badEndpoint(text);

  const bool bracketed = address.front() == '[';
  if (bracketed) {
    if (address.size() < 2 || address.back() != ']') return badEndpoint(text);
    address = address.substr(1, address.size() - 2);
  }
  const std::string literal(address);
  std::array<unsigned char, 16> bytes{};
  if (!bracketed && inet_pton(AF_INET, literal.c_str(), bytes.data()) == 1) {
    if (bytes[0] != 127) return settingsError(kNotLoopback, "'" + literal + "' is not a loopback address");
    return Endpoint{literal, *port};
  }
  if (bracketed && inet_pton(AF_INET6, literal.c_str(), bytes.data()) == 1) {
    constexpr std::array<unsigned char, 16> kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (bytes != kLoopback) return settingsError(kNotLoopback, "'" + literal + "' is not a loopback address");
    // Other spellings, such as 0:0:0:0:0:0:0:1, come out as ::1 too, so endpoints that mean the
    // same compare equal.
    return Endpoint{"::1", *port};
  }
  return badEndpoint(text);
}

foundation::Result<std::string> parseRouteHost(std::string_view text) {
  if (text == "*") return std::string(text);
  bool valid = !text.empty() && text.size() <= 253 && text.front() != '.' && text.front() != '-';
  std::string host;
  for (char c : text) {
    valid = valid && isHostCharacter(c);
    host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!valid) return settingsError(kBadRouteHost, "'" + std::string(text) + "' is not a host name or *");
  return host;
}

}  // namespace network
