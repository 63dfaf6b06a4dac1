#include "platform/network/Reachability.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <utility>

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"

namespace network {
ReachabilityFlags reachabilityFlagsFor(device::ConnectionKind kind) {
  switch (kind) {
    case device::ConnectionKind::none: return 0;
    case device::ConnectionKind::wifi: return kReachabilityFlagReachable;
    case device::ConnectionKind::cellular: return kReachabilityFlagReachable | kReachabilityFlagIsWWAN;
  }
  return 0;
}

std::shared_ptr<Reachability> Reachability::withHostName(std::string_view host) {
  if (host.empty()) return nullptr;
  return std::shared_ptr<Reachability>(new Reachability());
}

std::shared_ptr<Reachability> Reachability::withAddress(const sockaddr* address, std::size_t length) {
  if (address == nullptr) return nullptr;
  const bool ipv4 = address->sa_family == AF_INET && length == sizeof(sockaddr_in);
  const bool ipv6 = address->sa_family == AF_INET6 && length == sizeof(sockaddr_in6);
  if (!ipv4 && !ipv6) return nullptr;
  return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::~Reachability() = default;

std::optional<ReachabilityFlags> Reachability::flags() const {
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  if (!device) return std::nullopt;
  return reachabilityFlagsFor(device->connection().kind());
}

void Reachability::setCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}

bool Reachability::scheduleWithCurrentRunLoop() {
  std::shared_ptr<dispatch::Queue> runLoop = dispatch::Queue::current();
  if (!runLoop || runLoop->kind() == dispatch::Queue::Kind::global) return false;
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  if (!device) return false;
  std::lock_guard lock(mutex_);
  if (observation_) return false;
  std::weak_ptr<Reachability> weak = weak_from_this();
  observation_ = device->connection().addObserver(std::move(runLoop), [weak](device::ConnectionKind kind) {
    if (std::shared_ptr<Reachability> self = weak.lock()) self->deliver(kind);
  });
  return true;
}

bool Reachability::unschedule() {
  std::shared_ptr<void> observation;
  {
    std::lock_guard lock(mutex_);
    observation = std::move(observation_);
  }
  return observation != nullptr;
}

void Reachability::deliver(device::ConnectionKind kind) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    if (!observation_) return;
    callback = callback_;
  }
  // Outside the lock: the callback may unschedule or replace itself.
  if (callback) callback(reachabilityFlagsFor(kind));
}

}  // namespace network
