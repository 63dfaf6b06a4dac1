#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Description.h"

namespace dispatch {
class Queue;
}

namespace device {

// One address of a network interface, as the system lists them.
struct InterfaceAddress {
  // link: the interface's link-layer address, listed before its internet addresses.
  enum class Family { ipv4, ipv6, link };

  std::string name;  // "lo0", "en0", "pdp_ip0"
  Family family = Family::ipv4;
  std::string address;  // dotted, standard IPv6 text, or "xx:xx:..." for a link (empty without one)
  std::string netmask;  // empty for a link
  std::optional<std::string> broadcast;  // IPv4 broadcast networks only
  bool loopback = false;

  friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
};

// The interfaces with addresses for a kind of connection: the loopback always, "en0" with its
// link-layer, IPv4 and IPv6 addresses on Wi-Fi, "pdp_ip0" likewise on cellular (its link has no
// address).
std::vector<InterfaceAddress> interfaceAddresses(ConnectionKind kind);

using ConnectionObserver = std::function<void(ConnectionKind)>;

// The device's network connection: none, Wi-Fi or cellular. Readable from any thread; changed
// through Device::setConnection, which persists the change and tells every observer.
class Connection {
 public:
  explicit Connection(ConnectionKind initial) : kind_(initial) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ConnectionKind kind() const;
  std::vector<InterfaceAddress> interfaces() const { return interfaceAddresses(kind()); }

  // Calls `observer` on `queue` with the new kind after each change, for as long as the returned
  // token is kept.
  [[nodiscard]] std::shared_ptr<void> addObserver(std::shared_ptr<dispatch::Queue> queue, ConnectionObserver observer);

  // "connection KIND" and one line per interface address.
  std::string describe() const;

 private:
  friend class Device;
  struct Observation {
    std::shared_ptr<dispatch::Queue> queue;
    ConnectionObserver observer;
  };

  // True when the kind changed; then every observer has been told.
  bool set(ConnectionKind kind);

  mutable std::mutex mutex_;
  ConnectionKind kind_;  // guarded by mutex_
  std::vector<std::weak_ptr<Observation>> observations_;  // guarded by mutex_
};

}  // namespace device
