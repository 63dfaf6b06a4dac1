#include "platform/device/Connection.h"

#include <utility>

#include "platform/dispatch/Queue.h"

namespace device {

std::vector<InterfaceAddress> interfaceAddresses(ConnectionKind kind) {
  using Family = InterfaceAddress::Family;
  std::vector<InterfaceAddress> list = {
      {"lo0", Family::ipv4, "127.0.0.1", "255.0.0.0", std::nullopt, true},
      {"lo0", Family::ipv6, "::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", std::nullopt, true},
  };
  switch (kind) {
    case ConnectionKind::none:
      break;
    case ConnectionKind::wifi:
      list.push_back({"en0", Family::link, "a6:3f:9b:27:11:c4", "", std::nullopt, false});
      list.push_back({"en0", Family::ipv4, "192.168.31.23", "255.255.255.0", "192.168.31.255", false});
      list.push_back({"en0", Family::ipv6, "fe80::1c2a:5bff:fe4e:9a01", "ffff:ffff:ffff:ffff::", std::nullopt, false});
      break;
    case ConnectionKind::cellular:
      list.push_back({"pdp_ip0", Family::link, "", "", std::nullopt, false});
      list.push_back({"pdp_ip0", Family::ipv4, "10.64.25.17", "255.255.255.255", std::nullopt, false});
      list.push_back({"pdp_ip0", Family::ipv6, "2409:8900:1f40:2a1::17", "ffff:ffff:ffff:ffff::", std::nullopt, false});
      break;
  }
  return list;
}

ConnectionKind Connection::kind() const {
  std::lock_guard lock(mutex_);
  return kind_;
}

std::shared_ptr<void> Connection::addObserver(std::shared_ptr<dispatch::Queue> queue, ConnectionObserver observer) {
  auto observation = std::make_shared<Observation>(Observation{std::move(queue), std::move(observer)});
  std::lock_guard lock(mutex_);
  std::erase_if(observations_, [](const auto& weak) { return weak.expired(); });
  observations_.push_back(observation);
  return observation;
}

bool Connection::set(ConnectionKind kind) {
  std::lock_guard lock(mutex_);
  if (kind == kind_) return false;
  kind_ = kind;
  for (const std::weak_ptr<Observation>& weak : observations_) {
    std::shared_ptr<Observation> observation = weak.lock();
    if (!observation) continue;
    // The observer may be dropped before its turn comes; then it is not called.
    observation->queue->async([weak, kind] {
      if (std::shared_ptr<Observation> live = weak.lock()) live->observer(kind);
    });
  }
  return true;
}

std::string Connection::describe() const {
  const ConnectionKind current = kind();
  std::string text = std::string("connection ") + connectionKindName(current) + "\n";
  for (const InterfaceAddress& a : interfaceAddresses(current)) {
    text += "interface " + a.name;
    switch (a.family) {
      case InterfaceAddress::Family::link: text += " link" + (a.address.empty() ? "" : " " + a.address); break;
      case InterfaceAddress::Family::ipv4: text += " inet " + a.address + " netmask " + a.netmask; break;
      case InterfaceAddress::Family::ipv6: text += " inet6 " + a.address + " netmask " + a.netmask; break;
    }
    if (a.broadcast) text += " broadcast " + *a.broadcast;
    text += "\n";
  }
  return text;
}

}  // namespace device
