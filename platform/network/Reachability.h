#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/device/Description.h"

struct sockaddr;

namespace dispatch {
class Queue;
}

namespace network {

// The flags of a reachability answer, with the platform's bit values.
enum ReachabilityFlag : std::uint32_t {
  kReachabilityFlagTransientConnection = 1u << 0,
  kReachabilityFlagReachable = 1u << 1,
  kReachabilityFlagConnectionRequired = 1u << 2,
  kReachabilityFlagConnectionOnTraffic = 1u << 3,
  kReachabilityFlagInterventionRequired = 1u << 4,
  kReachabilityFlagConnectionOnDemand = 1u << 5,
  kReachabilityFlagIsLocalAddress = 1u << 16,
  kReachabilityFlagIsDirect = 1u << 17,
  kReachabilityFlagIsWWAN = 1u << 18,
};
using ReachabilityFlags = std::uint32_t;

// The flags of every target while the device's connection is of `kind`: none when offline,
// reachable on Wi-Fi, reachable over the cellular network (IsWWAN) on cellular. The device has one
// way out and resolves no name, so a host name, an address and the default route answer alike.
ReachabilityFlags reachabilityFlagsFor(device::ConnectionKind kind);

// Whether a target can be reached over the current device's connection, with word of each change:
// the platform's reachability handle. Any thread.
//
//   auto reachability = network::Reachability::withAddress(zeroAddress);
//   reachability->setCallback([](network::ReachabilityFlags flags) { ... });
//   reachability->scheduleWithCurrentRunLoop();  // on the main thread: called on the main queue
class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  using Callback = std::function<void(ReachabilityFlags)>;

  // nullptr for an empty name.
  static std::shared_ptr<Reachability> withHostName(std::string_view host);
  // An IPv4 address (family AF_INET, length 16) or an IPv6 one (AF_INET6, length 28); nullptr for
  // any other, or for a null pointer.
  static std::shared_ptr<Reachability> withAddress(const sockaddr* address, std::size_t length);

  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;
  ~Reachability();

  // The flags now; nothing without a current device.
  std::optional<ReachabilityFlags> flags() const;

  // The function told the new flags after each change of the device's connection, while the
  // handle is scheduled; an empty one removes it.
  void setCallback(Callback callback);

  // Starts telling the callback of changes on the run loop of the calling thread: the main queue
  // on the main thread, the serial queue whose work the thread runs. False on any other thread
  // (pool threads and threads of their own run no run loop here) and when already scheduled.
  bool scheduleWithCurrentRunLoop();
  // Stops telling; a change not yet delivered is dropped. False when it was not scheduled.
  bool unschedule();

 private:
  Reachability() = default;

  void deliver(device::ConnectionKind kind);

  mutable std::mutex mutex_;
  Callback callback_;                 // guarded by mutex_
  std::shared_ptr<void> observation_;  // guarded by mutex_; set while scheduled
};

}  // namespace network
