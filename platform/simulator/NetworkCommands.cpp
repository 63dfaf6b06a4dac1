// The device's network: its routes to loopback servers and the root certificates it trusts.

#include <string>

#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/network/NetworkSettings.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

// Changes and shows the device's routes, trusted roots and connection. Routes and roots go through
// a NetworkSettings built over the current device at each use, while the connection is set on the
// device itself. The lower layers report failure as a Result, which orFail turns into a
// CommandError or unwraps. The check functions test the words without changing anything, and the
// run functions index and dereference on the strength of those checks.
network::NetworkSettings settings() { return network::NetworkSettings(device::Device::current()); }

// The value, or the failure as a command error: the tool ends with status 2 and nothing changed.
template <typename T>
T orFail(foundation::Result<T> result) {
  // The cause is added after a colon when there is one, so an error without a cause does not end
  // in a dangling ": ".
  if (!result) {
    const foundation::Error& error = result.error();
    throw CommandError(error.cause.empty() ? error.localizedDescription
                                           : error.localizedDescription + ": " + error.cause);
  }
  return std::move(result).value();
}

void checkRoute(const Words& words) {
  // A first word "off" is taken as the removal form, so "route off a" removes the route of host a
  // and does not route a host called off.
  const bool off = !words.empty() && words[0] == "off";
  // Removal takes one or two words, a new route exactly two. No words at all counts as a malformed
  // route and throws, so words[0] exists further down.
  if (off ? words.size() > 2 : words.size() != 2) throw CommandError("route takes HOST|* ADDRESS:PORT or off [HOST]");
  // The parsed values are dropped here and below; the calls are made for the CommandError that
  // orFail throws on a bad host or endpoint.
  if (off && words.size() == 2) orFail(network::parseRouteHost(words[1]));
  if (!off) {
    orFail(network::parseRouteHost(words[0]));
    orFail(network::parseEndpoint(words[1]));
  }
}

std::string runRoute(const Words& words) {
  // Needs words that passed checkRoute: at least one, and two when the first is not "off".
  if (words[0] != "off") {
    network::Route route = orFail(settings().setRoute(words[0], words[1]));
    return "route " + route.host + " -> " + route.endpoint.text() + "\n";
  }
  if (words.size() == 2) {
    network::Route route = orFail(settings().removeRoute(words[1]));
    return "route " + route.host + " off\n";
  }
  // A lone "off" clears every route, and the number printed is what removeAllRoutes returned.
  return std::to_string(orFail(settings().removeAllRoutes())) + " route(s) off\n";
}

std::string runTrust(const std::string& file) {
  if (file == "off") return std::to_string(orFail(settings().removeAllTrustedRoots())) + " trusted root(s) off\n";
  foundation::Result<std::string> pem = foundation::readFileOrError(file);
  // Built by hand instead of through orFail so that the message names the file along with the
  // cause.
  if (!pem) throw CommandError("cannot read '" + file + "': " + pem.error().cause);
  std::string out;
  for (const network::Certificate& root : orFail(settings().trust(pem.value()))) {
    out += "trusted " + root.subject + "  sha256 " + root.fingerprint + "\n";
  }
  return out;
}

std::string describeNetwork() {
  const network::NetworkSettings current = settings();
  std::string out;
  for (const network::Route& route : current.routes()) out += "route " + route.host + " -> " + route.endpoint.text() + "\n";
  // At this point out holds nothing but route lines, so empty means no routes. The roots below
  // need their own test, because out has text by then.
  if (out.empty()) out += "route none: no request leaves the device\n";
  const std::vector<network::Certificate> roots = current.trustedRoots();
  for (const network::Certificate& root : roots) out += "trusted " + root.subject + "  sha256 " + root.fingerprint + "\n";
  if (roots.empty()) out += "trusted none\n";
  return out + device::Device::current().connection().describe();
}

void checkNetwork(const Words& words) {
  // One word must name a connection kind, which is what lets runNetwork dereference the lookup
  // without testing it again.
  if (words.size() > 1 || (words.size() == 1 && !device::connectionKindNamed(words[0]))) {
    throw CommandError("network takes none, wifi or cellular, or nothing");
  }
}

std::string runNetwork(const Words& words) {
  if (words.empty()) return describeNetwork();
  device::Device& device = device::Device::current();
  device.setConnection(*device::connectionKindNamed(words[0]));
  // Reads the connection back from the device, so the text shows what is now in force.
  return device.connection().describe();
}

}  // namespace

CommandGroup networkCommands() {
  return {
      {"route",
       {.usage = {{"route HOST|* ADDRESS:PORT", "requests to HOST (any host for *) reach a loopback server"},
                  {"route off [HOST]", "removes the route of HOST, or every route"}},
        .anyArguments = true, .check = checkRoute, .run = [](const Words& a, const auto&) { return runRoute(a); }}},
      {"trust",
       {.usage = {{"trust FILE.pem", "the device trusts the root certificates in FILE"},
                  {"trust off", "removes every trusted root (./off for a file of that name)"}},
        .arguments = 1, .run = [](const Words& a, const auto&) { return runTrust(a[0]); }}},
      {"network",
       {.usage = {{"network", "the routes, the trusted roots and the connection"},
                  {"network none|wifi|cellular", "changes the connection; the running app is told"}},
        .anyArguments = true, .check = checkNetwork, .run = [](const Words& a, const auto&) { return runNetwork(a); }}},
  };
}

}  // namespace simulator::internal
