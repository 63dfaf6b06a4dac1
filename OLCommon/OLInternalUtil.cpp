// The disk, system, memory and last-location blocks, and the shared instance.

#include "OLCommon/OLInternalUtil.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/DeviceObservation.h"
#include "OLCommon/internal/LocationRecord.h"
#include "OLCommon/internal/MainBundle.h"
#include "OLCommon/internal/ProcFacts.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "OLCommon/thridparties/reachability/OLReachability.h"
#include "platform/device/Device.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Font.h"

namespace olcommon {
namespace {

// Fetched anew on each use, so the class functions follow the current library instead of keeping a
// device.
device::Device& utilDevice() { return LibraryContext::current().device(); }

std::optional<internal::DiskSpace> sandboxDisk() { return internal::diskSpaceOf(utilDevice().sandboxPath()); }

// 1 with a debugger attached, 0 without, -1 when the process cannot tell.
int debuggerState() {
  std::optional<bool> attached = internal::tracerAttached();
  if (!attached) return -1;
  return *attached ? 1 : 0;
}

std::string mainBundlePath() {
  const foundation::Bundle* bundle = internal::mainBundleIfAny();
  return bundle ? bundle->bundlePath().string() : std::string();
}

}  // namespace

OLInternalUtil::OLInternalUtil(std::weak_ptr<LibraryContext> library) {
  // If the library is already gone, the object is still usable but follows no reachability
  // changes.
  std::shared_ptr<LibraryContext> alive = library.lock();
  if (!alive) return;
  // The callback captures a plain this, so the observation must not outlast the object; its handle
  // is kept as a member for that reason.
  reachabilityObserver_ = internal::observeNotification(
      alive->deviceShared(), kOLNetworkReachabilityChangedNotification,
      [this](const foundation::Notification&) { networkchange(); });
}

OLInternalUtil::~OLInternalUtil() = default;

OLInternalUtil& OLInternalUtil::sharedInstance() {
  // This local pointer keeps the library, and with it the caches, alive while the instance is
  // made. The returned reference does not extend that lifetime.
  std::shared_ptr<LibraryContext> library = LibraryContext::currentShared();
  internal::UtilsCaches& caches = library->utilsCaches();
  // The flag belongs to the library's caches, so each library gets one instance and simultaneous
  // first callers wait for it. The instance holds its library weakly, since a strong pointer back
  // to its owner would keep both alive forever.
  std::call_once(caches.internalUtilOnce, [&] { caches.internalUtil = std::make_shared<OLInternalUtil>(library); });
  return *caches.internalUtil;
}

nlohmann::json OLInternalUtil::Value1() {
  // Total and free space come from two separate readings, so they may belong to slightly different
  // moments.
  return {{"t", getTotalDiskSize()}, {"f", getFreeDiskSize()}, {"ts", OLUtils::UTCIntervalMS()}};
}

nlohmann::json OLInternalUtil::Value2() {
  const internal::BootTime boot = internal::bootTime().value_or(internal::BootTime{});
  // "tf" and "i_simu" are constants; the other entries are read on each call. An unreadable boot
  // time falls back to a default BootTime, so no key is ever left out.
  return {{"tf", ""},
          {"s_fs", getSysFontSize()},
          {"st", boot.seconds},
          {"st_usec", boot.microseconds},
          {"hn", Value7()},
          {"ts", OLUtils::UTCIntervalMS()},
          {"i_homd", utilDevice().sandboxPath().string()},
          {"i_boud", mainBundlePath()},
          {"i_simu", 0},
          {"i_debu", debuggerState()},
          {"i_disp", OLUtils::realAppDisplayNameString()}};
}

nlohmann::json OLInternalUtil::Value4() {
  return {{"t", getTotalMemeorySize()}, {"f", getFreeMemeorySize()}, {"ts", OLUtils::UTCIntervalMS()}};
}

std::string OLInternalUtil::Value7() {
  const std::string name = utilDevice().currentDescription().name;
  // Hashing an empty name would give an ordinary-looking hash, so a nameless device gets empty
  // text instead.
  return name.empty() ? std::string() : OLUtils::md5(name);
}

std::optional<nlohmann::json> OLInternalUtil::Value8() {
  // Tested before the cache is read. Callers can tell "switched off" (nothing) from "no fix
  // available" (an empty dictionary).
  if (!OLConfigManager::isValidField("inner_lbs")) return std::nullopt;
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(internal::kLastLocationKey);
  if (!stored || !stored->is_object()) return nlohmann::json::object();
  // A record without "data" is already a readable fix and is returned as stored; one with "data"
  // has to be opened first.
  if (!stored->contains("data")) return stored;
  std::optional<nlohmann::json> fix = internal::openedLocation(*stored);
  if (!fix || fix->empty()) return nlohmann::json::object();
  return fix;
}

std::uint64_t OLInternalUtil::getTotalDiskSize() {
  std::optional<internal::DiskSpace> disk = sandboxDisk();
  return disk ? disk->total : 0;
}

std::uint64_t OLInternalUtil::getFreeDiskSize() {
  std::optional<internal::DiskSpace> disk = sandboxDisk();
  // An unreadable file system also gives 0, so the caller cannot tell it from a full one.
  return disk ? disk->free : 0;
}

std::uint32_t OLInternalUtil::getSysFontSize() {
  const double size = ui::Font::preferredBodyFont().pointSize;
  // The fraction is dropped, so 17.5 becomes 17. Sizes of zero or less give 0, because converting
  // a negative double to an unsigned type is undefined.
  return size > 0 ? static_cast<std::uint32_t>(size) : 0;
}

std::uint64_t OLInternalUtil::getTotalMemeorySize() { return internal::physicalMemory().value_or(0); }

std::uint64_t OLInternalUtil::getFreeMemeorySize() { return internal::freeAndInactiveMemory().value_or(0); }

}  // namespace olcommon
