#include "platform/network/NetworkSettings.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace network {
namespace fs = std::filesystem;
namespace {

// Guards every read-modify-write of the settings files of all devices in the process.
std::mutex settingsMutex;

// Stored as {"host": "address:port"}; entries that no longer parse are passed over.
std::vector<Route> readRoutesLocked(const fs::path& file) {
  std::vector<Route> routes;
  std::optional<std::string> bytes = foundation::readFile(file);
  if (!bytes) return routes;
  nlohmann::json stored = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  if (!stored.is_object()) {
    foundation::logLine("Network: ignoring the damaged routes file " + file.string());
    return routes;
  }
  for (const auto& [host, target] : stored.items()) {
    if (!target.is_string()) continue;
    foundation::Result<std::string> name = parseRouteHost(host);
    foundation::Result<Endpoint> endpoint = parseEndpoint(target.get<std::string>());
    if (name && endpoint) routes.push_back({name.value(), endpoint.value()});
  }
  std::sort(routes.begin(), routes.end(), [](const Route& a, const Route& b) {
    return (a.host == "*") != (b.host == "*") ? a.host == "*" : a.host < b.host;
  });
  return routes;
}

std::string routesText(const std::vector<Route>& routes) {
  nlohmann::json stored = nlohmann::json::object();
  for (const Route& route : routes) stored[route.host] = route.endpoint.text();
  return stored.dump(2) + "\n";
}

// The roots file read last and its certificates: every request reads the file, and decoding the
// same bytes again would give the same certificates.
struct DecodedRoots {
  std::string bytes;
  std::vector<Certificate> roots;
};
DecodedRoots lastDecodedRoots;  // guarded by settingsMutex

std::vector<Certificate> readRootsLocked(const fs::path& file) {
  std::optional<std::string> bytes = foundation::readFile(file);
  if (!bytes || bytes->empty()) return {};
  if (*bytes == lastDecodedRoots.bytes) return lastDecodedRoots.roots;
  foundation::Result<std::vector<Certificate>> roots = readPEMCertificates(*bytes);
  if (!roots) {
    foundation::logLine("Network: ignoring the damaged trusted roots file " + file.string());
    return {};
  }
  lastDecodedRoots = {std::move(*bytes), roots.value()};
  return std::move(roots).value();
}

}  // namespace

NetworkSettings::NetworkSettings(const device::Device& device) : directory_(device.root() / "Network") {}

fs::path NetworkSettings::routesFile() const { return directory_ / "Routes.json"; }
fs::path NetworkSettings::rootsFile() const { return directory_ / "TrustedRoots.pem"; }

foundation::Result<size_t> NetworkSettings::store(const fs::path& file, const std::string& bytes, size_t count) const {
  if (!foundation::createDirectory(directory_) || !foundation::writeFileAtomically(file, bytes)) {
    return settingsError(kCannotStore, "cannot store the network settings", "cannot write " + file.string());
  }
  return count;
}

std::vector<Route> NetworkSettings::routes() const {
  std::lock_guard lock(settingsMutex);
  return readRoutesLocked(routesFile());
}

std::optional<Endpoint> NetworkSettings::endpointFor(std::string_view host) const {
  foundation::Result<std::string> name = parseRouteHost(host);
  std::optional<Endpoint> any;
  for (const Route& route : routes()) {
    if (name && route.host == name.value()) return route.endpoint;
    if (route.host == "*") any = route.endpoint;
  }
  return any;
}

foundation::Result<Route> NetworkSettings::setRoute(std::string_view host, std::string_view endpoint) {
  foundation::Result<std::string> name = parseRouteHost(host);
  if (!name) return name.error();
  foundation::Result<Endpoint> target = parseEndpoint(endpoint);
  if (!target) return target.error();
  const Route route{name.value(), target.value()};

  std::lock_guard lock(settingsMutex);
  std::vector<Route> routes = readRoutesLocked(routesFile());
  std::erase_if(routes, [&](const Route& r) { return r.host == route.host; });
  routes.push_back(route);
  foundation::Result<size_t> stored = store(routesFile(), routesText(routes), routes.size());
  if (!stored) return stored.error();
  return route;
}

foundation::Result<Route> NetworkSettings::removeRoute(std::string_view host) {
  foundation::Result<std::string> name = parseRouteHost(host);
  if (!name) return name.error();
  std::lock_guard lock(settingsMutex);
  std::vector<Route> routes = readRoutesLocked(routesFile());
  auto found = std::find_if(routes.begin(), routes.end(), [&](const Route& r) { return r.host == name.value(); });
  if (found == routes.end()) return settingsError(kNoSuchRoute, "no route for " + name.value());
  const Route removed = *found;
  routes.erase(found);
  foundation::Result<size_t> stored = store(routesFile(), routesText(routes), routes.size());
  if (!stored) return stored.error();
  return removed;
}

foundation::Result<size_t> NetworkSettings::removeAllRoutes() {
  std::lock_guard lock(settingsMutex);
  const size_t count = readRoutesLocked(routesFile()).size();
  return store(routesFile(), routesText({}), count);
}

std::vector<Certificate> NetworkSettings::trustedRoots() const {
  std::lock_guard lock(settingsMutex);
  return readRootsLocked(rootsFile());
}

foundation::Result<std::vector<Certificate>> NetworkSettings::trust(std::string_view pem) {
  foundation::Result<std::vector<Certificate>> added = readPEMCertificates(pem);
  if (!added) return added.error();
  std::lock_guard lock(settingsMutex);
  std::vector<Certificate> roots = readRootsLocked(rootsFile());
  for (const Certificate& certificate : added.value()) {
    auto same = [&](const Certificate& root) { return root.fingerprint == certificate.fingerprint; };
    if (std::none_of(roots.begin(), roots.end(), same)) roots.push_back(certificate);
  }
  std::string text;
  for (const Certificate& root : roots) text += root.pem;
  foundation::Result<size_t> stored = store(rootsFile(), text, roots.size());
  if (!stored) return stored.error();
  return added;
}

std::string NetworkSettings::trustedRootsPEM() const {
  std::string text;
  for (const Certificate& root : trustedRoots()) text += root.pem;
  return text;
}

}  // namespace network
