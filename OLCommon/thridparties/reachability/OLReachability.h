#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/network/Reachability.h"

struct sockaddr;

namespace olcommon {

// Posted on the device's notification centre after each reachability change; its object is the
// OLReachability that saw the change.
inline constexpr const char* kOLNetworkReachabilityChangedNotification = "kOLNetworkReachabilityChangedNotification";

// Network status: 0 not reachable, 1 reachable over Wi-Fi or another non-cellular route, 2 over
// the cellular network.
enum OLNetworkStatus : std::int32_t {
  kOLNotReachable = 0,
  kOLReachableViaWiFi = 1,
  kOLReachableViaWWAN = 2,
};

// Watches whether a target can be reached, and how, over the device's reachability handle, and
// announces each change with kOLNetworkReachabilityChangedNotification. The notifier stops when
// the monitor goes. Any thread; changes arrive on the run loop that started the notifier.
//
//   std::shared_ptr<OLReachability> monitor = OLReachability::reachabilityForInternetConnection();
//   monitor->startNotifier();  // on the main thread: notifications on the main queue
//   std::int32_t status = monitor->currentReachabilityStatus();
class OLReachability : public std::enable_shared_from_this<OLReachability> {
 public:
  // nullptr when the system refuses the handle.
  static std::shared_ptr<OLReachability> reachabilityWithHostName(std::string_view hostName);
  static std::shared_ptr<OLReachability> reachabilityWithAddress(const sockaddr* address, std::size_t length);
  // The zero IPv4 address: whether the internet can be reached at all.
  static std::shared_ptr<OLReachability> reachabilityForInternetConnection();

  OLReachability(const OLReachability&) = delete;
  OLReachability& operator=(const OLReachability&) = delete;
  ~OLReachability();

  // Installs the change callback and schedules the handle on the calling thread's run loop; true
  // only when both succeed.
  bool startNotifier();
  void stopNotifier();
  // 0 when the flags cannot be read.
  std::int32_t currentReachabilityStatus() const;
  // False when the flags cannot be read.
  bool connectionRequired() const;
  // Writes the flags as one debug line through the log bridge.
  static std::int32_t networkStatusForFlags(network::ReachabilityFlags flags);

 private:
  explicit OLReachability(std::shared_ptr<network::Reachability> handle) : reachabilityRef_(std::move(handle)) {}
  static std::shared_ptr<OLReachability> wrap(std::shared_ptr<network::Reachability> handle);
  void postChange();

  const std::shared_ptr<network::Reachability> reachabilityRef_;
};

}  // namespace olcommon
