#include "platform/network/NetworkSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

namespace network {
namespace fs = std::filesystem;
namespace {

// Guards every read-modify-write of the settings files of all devices in the process, and the
// files last read.
std::mutex settingsMutex;

// Every request reads the settings and they seldom change, so a file is parsed again only when it
// was replaced since: through NetworkSettings in this process (the change counter) or by another
// writer (its identity, size or times differ).
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileStamp& other) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed);
  }
};

// Nothing when there is no file.
std::optional<FileStamp> stampOf(const fs::path& file) {
  struct stat status;
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::uint64_t changesStored = 0;  // guarded by settingsMutex

// The value read from `file`, kept until the file changes.
template <typename Value>
struct LastRead {
  fs::path file;
  std::optional<FileStamp> stamp;
  std::uint64_t changes = 0;
  std::optional<Value> value;

  // The kept value when `file` is unchanged, else what `read` makes of it now. Requires
  // settingsMutex.
  template <typename Read>
  const Value& of(const fs::path& wanted, Read read) {
    // Stamped before reading: a change in between is read again next time.
    std::optional<FileStamp> now = stampOf(wanted);
    if (!value || file != wanted || stamp != now || changes != changesStored) {
      value = read(wanted);
      file = wanted;
      stamp = now;
      changes = changesStored;
    }
    return *value;
  }
};

// Stored as {"host": "address:port"}; entries that no longer parse are passed over.
std::vector<Route> readRoutes(const fs::path& file) {
  std::vector<Route> routes;
  std::optional<std::string> bytes = foundation::readFile(file);
  if (!bytes) return routes;
  foundation::Result<nlohmann::json> stored = foundation::JSONSerialization::JSONObjectWithData(*bytes);
  if (stored && !stored.value().is_object()) {
    stored = foundation::Error{foundation::kCocoaErrorDomain, foundation::kJSONReadCorruptError, "not a JSON object"};
  }
  if (!stored) {
    foundation::logLine("Network: ignoring the damaged routes file " + file.string() + " (" +
                        stored.error().localizedDescription + ")");
    return routes;
  }
  for (const auto& [host, target] : stored.value().items()) {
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

struct Roots {
  std::vector<Certificate> certificates;
  std::string pem;  // the certificates' PEM texts, one after the other
};

Roots readRoots(const fs::path& file) {
  std::optional<std::string> bytes = foundation::readFile(file);
  if (!bytes || bytes->empty()) return {};
  foundation::Result<std::vector<Certificate>> certificates = readPEMCertificates(*bytes);
  if (!certificates) {
    foundation::logLine("Network: ignoring the damaged trusted roots file " + file.string());
    return {};
  }
  Roots roots{std::move(certificates).value(), {}};
  for (const Certificate& root : roots.certificates) roots.pem += root.pem;
  return roots;
}

LastRead<std::vector<Route>> lastRoutes;  // guarded by settingsMutex
LastRead<Roots> lastRoots;                // guarded by settingsMutex

const std::vector<Route>& routesLocked(const fs::path& file) { return lastRoutes.of(file, readRoutes); }
const Roots& rootsLocked(const fs::path& file) { return lastRoots.of(file, readRoots); }

}  // namespace

NetworkSettings::NetworkSettings(const device::Device& device) : directory_(device.root() / "Network") {}

fs::path NetworkSettings::routesFile() const { return directory_ / "Routes.json"; }
fs::path NetworkSettings::rootsFile() const { return directory_ / "TrustedRoots.pem"; }

foundation::Result<size_t> NetworkSettings::store(const fs::path& file, const std::string& bytes, size_t count) const {
  ++changesStored;  // even a failed write may have replaced the file
  if (!foundation::createDirectory(directory_) || !foundation::writeFileAtomically(file, bytes)) {
    return settingsError(kCannotStore, "cannot store the network settings", "cannot write " + file.string());
  }
  return count;
}

std::vector<Route> NetworkSettings::routes() const {
  std::lock_guard lock(settingsMutex);
  return routesLocked(routesFile());
}

std::optional<Endpoint> NetworkSettings::endpointFor(std::string_view host) const {
  foundation::Result<std::string> name = parseRouteHost(host);
  std::optional<Endpoint> any;
  std::lock_guard lock(settingsMutex);
  for (const Route& route : routesLocked(routesFile())) {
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
  std::vector<Route> routes = routesLocked(routesFile());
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
  std::vector<Route> routes = routesLocked(routesFile());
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
  const size_t count = routesLocked(routesFile()).size();
  return store(routesFile(), routesText({}), count);
}

std::vector<Certificate> NetworkSettings::trustedRoots() const {
  std::lock_guard lock(settingsMutex);
  return rootsLocked(rootsFile()).certificates;
}

foundation::Result<std::vector<Certificate>> NetworkSettings::trust(std::string_view pem) {
  foundation::Result<std::vector<Certificate>> added = readPEMCertificates(pem);
  if (!added) return added.error();
  std::lock_guard lock(settingsMutex);
  std::vector<Certificate> roots = rootsLocked(rootsFile()).certificates;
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

foundation::Result<size_t> NetworkSettings::removeAllTrustedRoots() {
  std::lock_guard lock(settingsMutex);
  const size_t count = rootsLocked(rootsFile()).certificates.size();
  return store(rootsFile(), "", count);
}

std::string NetworkSettings::trustedRootsPEM() const {
  std::lock_guard lock(settingsMutex);
  return rootsLocked(rootsFile()).pem;
}

}  // namespace network
