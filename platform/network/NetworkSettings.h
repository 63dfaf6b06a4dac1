#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/network/Certificates.h"
#include "platform/network/Route.h"

namespace device {
class Device;
}

namespace network {

// A host name ("*" for every host) and the loopback endpoint that requests to it reach.
struct Route {
  std::string host;
  Endpoint endpoint;
};

// The device's network: routes from host names to loopback endpoints, and the root certificates
// it trusts. The device resolves no name itself, so a request reaches a server only through a
// route. Kept in the device's "Network" directory so that they outlast a relaunch; a new device
// has neither routes nor roots. Safe to use from any thread; failures come back in
// kNetworkSettingsErrorDomain and change nothing.
//
//   network::NetworkSettings settings(device::Device::current());
//   settings.setRoute("*", "127.0.0.1:8443");
//   settings.trust(*foundation::readFile("ca.pem"));
class NetworkSettings {
 public:
  explicit NetworkSettings(const device::Device& device);

  // By host, "*" first.
  std::vector<Route> routes() const;
  // The route of `host` (any case), else the "*" route.
  std::optional<Endpoint> endpointFor(std::string_view host) const;
  // Adds or replaces the route of a host (parseRouteHost) to an endpoint (parseEndpoint).
  foundation::Result<Route> setRoute(std::string_view host, std::string_view endpoint);
  // kNoSuchRoute when the host has none.
  foundation::Result<Route> removeRoute(std::string_view host);
  // Every route removed; the number there was.
  foundation::Result<size_t> removeAllRoutes();

  std::vector<Certificate> trustedRoots() const;
  // Trusts every certificate of a PEM text (readPEMCertificates); one already trusted is kept
  // once. Returns the certificates of the text.
  foundation::Result<std::vector<Certificate>> trust(std::string_view pem);
  // Every trusted root removed; the number there was.
  foundation::Result<size_t> removeAllTrustedRoots();
  // The trusted roots as one PEM text; empty when there are none.
  std::string trustedRootsPEM() const;

 private:
  std::filesystem::path routesFile() const;
  std::filesystem::path rootsFile() const;
  foundation::Result<size_t> store(const std::filesystem::path& file, const std::string& bytes, size_t count) const;

  const std::filesystem::path directory_;
};

}  // namespace network
