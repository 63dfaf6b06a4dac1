// Identifiers of the device and of the push token, and the modified-system probe.

#include <exception>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLOpenUDID.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

// Finds the identifiers that reports carry and decides whether the system has been modified. Most
// answers first ask OLConfigManager whether their field is allowed, and only then look at caches
// or at the device. Classes of other frameworks are reached by name at run time, so a missing
// class gives empty text. Found identifiers are kept in the context's caches under a mutex, while
// the probe of the system runs once and its result stays.
constexpr std::size_t kDeviceTokenBytes = 32;
// Paths that only a modified system has.
constexpr const char* kModifiedSystemPaths[] = {"/Applications/PackageInstaller.app", "/usr/sbin/sshd", "/bin/bash"};
// Outside the sandbox, where an ordinary iOS application can't write.
constexpr const char* kWriteProbePath = "/private/olTest_Jailbreak.txt";

std::string advertisingIdentifier() {
  // The class can be looked up only once its framework is loaded.
  if (!OLUtils::loadSysFramework("AdSupport.framework")) return {};
  std::shared_ptr<const objc::Class> manager = objc::lookUpClass("ASIdentifierManager");
  if (!manager) return {};
  std::shared_ptr<objc::Object> identifier = OLUtils::reflectObject(manager->makeInstance(), "advertisingIdentifier").object();
  return OLUtils::reflectObject(identifier, "UUIDString").text().value_or("");
}

// The advertising identifier, kept in `cached` once found.
std::string cachedAdvertisingIdentifier(std::string internal::UtilsCaches::*cached) {
  // Checked before the cache, so switching the field off also hides a value already found.
  if (!OLConfigManager::isValidField("header_idfa")) return {};
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  {
    // The lock ends with this block, so the slow lookup doesn't hold up other threads. Two threads
    // may therefore both look it up, and the later one stores its result.
    std::lock_guard lock(caches.mutex);
    if (!(caches.*cached).empty()) return caches.*cached;
  }
  std::string identifier = advertisingIdentifier();
  std::lock_guard lock(caches.mutex);
  // An empty result isn't kept, so the next call tries again.
  if (!identifier.empty()) caches.*cached = identifier;
  return identifier;
}

// Looks for known paths first and writes only if none exists. A path that the device can't resolve
// counts as absent.
bool probeModifiedSystem(const device::Device& device) {
  for (const char* path : kModifiedSystemPaths) {
    if (auto resolved = device.systemPath(path); resolved && foundation::fileExists(*resolved)) return true;
  }
  std::optional<std::filesystem::path> probe = device.systemPath(kWriteProbePath);
  // Here a failed write is the normal case; success means that the sandbox doesn't hold.
  if (!probe || !foundation::writeFileAtomically(*probe, "OLJailbreak test string")) return false;
  OLFileUtility::removeFile(*probe);
  return true;
}

}  // namespace

std::string OLUtils::deviceToken() {
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(internal::kDeviceTokenKey);
  // No token, or a value that isn't binary, is answered quietly.
  if (!stored || !stored->is_binary()) return {};
  const std::vector<std::uint8_t>& token = stored->get_binary();
  if (token.size() < kDeviceTokenBytes) {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_deviceToken_error1", token.size());
    return {};
  }
  // Exactly 32 bytes, so 64 hex digits, however long the stored token is.
  return bytesToHexString(std::string_view(reinterpret_cast<const char*>(token.data()), kDeviceTokenBytes));
}

std::string OLUtils::halvexid() {
  // The class belongs to another library that the application may not include, so it is looked up
  // before it is called.
  if (!OLConfigManager::isValidField("header_halvexid") || !objc::lookUpClass("Halvex")) return {};
  return performClass("Halvex", "halvexid").text().value_or("");
}

// Tries memory, then the configuration cache, then OLOpenUDID, and copies what it finds back into
// the faster places.
std::string OLUtils::openUDIDString() {
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  {
    std::lock_guard lock(caches.mutex);
    if (!caches.openUDIDString.empty()) return caches.openUDIDString;
  }
  std::string identifier = OLConfigureCache::textWithKey(internal::kOpenUDIDStringKey).value_or("");
  if (identifier.empty()) {
    try {
      identifier = OLOpenUDID::value();
    } catch (const std::exception& error) {
      sdk_debug_log("OpenUDID: %@", error.what());
      // Nothing has been stored at this point, so the next call makes a new attempt.
      return {};
    }
    OLConfigureCache::setObject(identifier, internal::kOpenUDIDStringKey);
  }
  std::lock_guard lock(caches.mutex);
  if (!identifier.empty()) caches.openUDIDString = identifier;
  return identifier;
}

// idfa and olfa share one lookup and one switch, but each keeps its value in its own cache field.
std::string OLUtils::idfa() { return cachedAdvertisingIdentifier(&internal::UtilsCaches::idfa); }

std::string OLUtils::olfa() { return cachedAdvertisingIdentifier(&internal::UtilsCaches::olfa); }

std::string OLUtils::idfv() {
  if (!OLConfigManager::isValidField("header_idfv")) return {};
  return LibraryContext::current().device().currentDescription().vendorIdentifier;
}

bool OLUtils::isDeviceJailBreak() {
  // Comes before the one-time probe, so a call while the field is off doesn't use it up.
  if (!OLConfigManager::isValidField("header_is_jailbroken")) return false;
  LibraryContext& library = LibraryContext::current();
  internal::UtilsCaches& caches = library.utilsCaches();
  std::call_once(caches.jailbreakOnce, [&] { caches.jailbroken = probeModifiedSystem(library.device()); });
  return caches.jailbroken;
}

std::string OLUtils::deviceJailBreakString() { return isDeviceJailBreak() ? "YES" : "NO"; }

}  // namespace olcommon
