/*
 * Turns the flags of a platform reachability handle into a three-value status and announces
 * changes. The factories all go through wrap, so a monitor exists only with a handle. Once
 * startNotifier has run, a change goes from the handle's callback to postChange and on to the
 * device's notification centre, with the monitor as the object. The notification carries no
 * status: a listener asks the monitor, which reads the flags afresh on each query.
 */
#include "OLCommon/thridparties/reachability/OLReachability.h"

#include <netinet/in.h>

#include <string>

#include "OLCommon/OLLogBridge.h"
#include "platform/device/Device.h"
#include "platform/foundation/NotificationCenter.h"

namespace olcommon {
namespace {

std::string flagLetter(network::ReachabilityFlags flags, network::ReachabilityFlag flag, char letter) {
  return std::string(1, (flags & flag) != 0 ? letter : '-');
}

}  // namespace

std::shared_ptr<OLReachability> OLReachability::wrap(std::shared_ptr<network::Reachability> handle) {
  // The one null check for the handle; the other methods use reachabilityRef_ without testing it.
  if (!handle) return nullptr;
  return std::shared_ptr<OLReachability>(new OLReachability(std::move(handle)));
}

std::shared_ptr<OLReachability> OLReachability::reachabilityWithHostName(std::string_view hostName) {
  return wrap(network::Reachability::withHostName(hostName));
}

std::shared_ptr<OLReachability> OLReachability::reachabilityWithAddress(const sockaddr* address, std::size_t length) {
  return wrap(network::Reachability::withAddress(address, length));
}

std::shared_ptr<OLReachability> OLReachability::reachabilityForInternetConnection() {
  sockaddr_in zeroAddress{};
  zeroAddress.sin_family = AF_INET;
  return reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress), sizeof zeroAddress);
}

OLReachability::~OLReachability() { stopNotifier(); }

bool OLReachability::startNotifier() {
  // The handle belongs to this monitor and holds the callback, so a shared pointer in it would
  // form a cycle and the destructor would not run. Locking also keeps the monitor alive while
  // postChange calls shared_from_this.
  std::weak_ptr<OLReachability> weak = weak_from_this();
  reachabilityRef_->setCallback([weak](network::ReachabilityFlags) {
    if (std::shared_ptr<OLReachability> self = weak.lock()) self->postChange();
  });
  return reachabilityRef_->scheduleWithCurrentRunLoop();
}

void OLReachability::stopNotifier() { reachabilityRef_->unschedule(); }

void OLReachability::postChange() {
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  // Without a current device there is no centre to post to, and the change is dropped.
  if (device) device->notificationCenter().post(kOLNetworkReachabilityChangedNotification, shared_from_this());
}

std::int32_t OLReachability::currentReachabilityStatus() const {
  std::optional<network::ReachabilityFlags> flags = reachabilityRef_->flags();
  return flags ? networkStatusForFlags(*flags) : kOLNotReachable;
}

bool OLReachability::connectionRequired() const {
  std::optional<network::ReachabilityFlags> flags = reachabilityRef_->flags();
  return flags && (*flags & network::kReachabilityFlagConnectionRequired) != 0;
}

// Later rules override earlier ones. Reachable with ConnectionRequired gives 0; adding
// ConnectionOnDemand gives 1; adding InterventionRequired as well gives 0 again; adding IsWWAN to
// all of these gives 2. currentReachabilityStatus comes through here too, so a query that can read
// the flags also writes a log line.
std::int32_t OLReachability::networkStatusForFlags(network::ReachabilityFlags flags) {
  logLiteral(kLogComponentCommon, kLogFlagInfo, "Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s\n",
             flagLetter(flags, network::kReachabilityFlagIsWWAN, 'W'),
             flagLetter(flags, network::kReachabilityFlagReachable, 'R'),
             flagLetter(flags, network::kReachabilityFlagTransientConnection, 't'),
             flagLetter(flags, network::kReachabilityFlagConnectionRequired, 'c'),
             flagLetter(flags, network::kReachabilityFlagConnectionOnTraffic, 'C'),
             flagLetter(flags, network::kReachabilityFlagInterventionRequired, 'i'),
             flagLetter(flags, network::kReachabilityFlagConnectionOnDemand, 'D'),
             flagLetter(flags, network::kReachabilityFlagIsLocalAddress, 'l'),
             flagLetter(flags, network::kReachabilityFlagIsDirect, 'd'), "networkStatusForFlags");
  auto has = [flags](network::ReachabilityFlag flag) { return (flags & flag) != 0; };
  // Comes before the other rules, so IsWWAN without Reachable is still 0.
  if (!has(network::kReachabilityFlagReachable)) return kOLNotReachable;
  std::int32_t status = has(network::kReachabilityFlagConnectionRequired) ? kOLNotReachable : kOLReachableViaWiFi;
  // A connection that traffic or demand brings up by itself counts as reachable, unless someone
  // has to step in first.
  const bool onDemandOrTraffic =
      has(network::kReachabilityFlagConnectionOnDemand) || has(network::kReachabilityFlagConnectionOnTraffic);
  if (onDemandOrTraffic && !has(network::kReachabilityFlagInterventionRequired)) status = kOLReachableViaWiFi;
  // Last, so that the cellular route wins even when a connection is still required.
  if (has(network::kReachabilityFlagIsWWAN)) status = kOLReachableViaWWAN;
  return status;
}

}  // namespace olcommon
