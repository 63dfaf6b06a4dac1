#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/ui/BackgroundTasks.h"

namespace olcommon {

class LibraryContext;
class OLReachability;

// Posted with the new network status whenever reachability changes; its object is a std::int32_t
// (0 not reachable, 1 Wi-Fi, 2 cellular).
inline constexpr const char* kOLReachabilityChangedNotificationFromOLCommon =
    "kOLReachabilityChangedNotificationFromOLCommon";

// The library's settings: a small in-memory layer, the standard user defaults (every persistent
// key of the library) and the keychain (values that outlive the app's removal), with the run-time
// settings of the library (key, channel, wrapper, switches, network status).
//
// The shared instance, made on first use, also follows the application: becoming active ends the
// background task and, with a network, asks for idle envelope work and the stateless upload;
// resigning active begins a background task. A value of the wrong kind under a key reads as
// absent; nil values and empty keys are ignored by every writer. Any thread.
class OLConfigureCache {
 public:
  explicit OLConfigureCache(std::weak_ptr<LibraryContext> library);
  ~OLConfigureCache();
  OLConfigureCache(const OLConfigureCache&) = delete;
  OLConfigureCache& operator=(const OLConfigureCache&) = delete;

  static OLConfigureCache& sharedInstance();

  // The persistent layer.
  static std::optional<nlohmann::json> objectWithKey(const std::string& key);
  static std::optional<std::string> textWithKey(const std::string& key);
  static void setObject(const nlohmann::json& value, const std::string& key);
  static void removeObjectForKey(const std::string& key);
  // Until the returned scope ends, this thread's writes to the persistent layer are saved together
  // at its end (reads see them at once).
  [[nodiscard]] static foundation::UserDefaults::Batch batchedWrites();

  // The in-memory layer.
  static std::optional<nlohmann::json> memoryCacheObjectWithKey(const std::string& key);
  static void memoryCacheObject(const nlohmann::json& value, const std::string& key);

  // Integer counters in the persistent layer, each read and written under one lock.
  static void incCounterForKey(const std::string& key);                 // +1, or 1 when absent
  static void accumulateCount(std::int64_t n, const std::string& key);  // + n
  static void resetCounterWithKey(const std::string& key);              // 0
  // The stored value (1 when absent); stores it + 1.
  static std::int64_t counterThenIncWithKey(const std::string& key);

  // Keychain items. keyChainSave keeps {key: value} as Base64 of pretty JSON in the item named
  // `item`; setSaveObject keeps a keyed archive of the object in the item named `key`. Items that
  // are missing or cannot be read give nothing.
  static void keyChainSave(const nlohmann::json& value, const std::string& key, const std::string& item);
  static std::optional<nlohmann::json> keyChainLoad(const std::string& key, const std::string& item);
  static void setSaveObject(const nlohmann::json& object, const std::string& key);
  static std::optional<nlohmann::json> objectForKey(const std::string& key);
  // A generic password whose service and account are `name`, readable after the first unlock.
  static security::KeychainItem getKeychainQuery(const std::string& name);

  // Run-time settings.
  std::optional<std::string> appkey() const;
  void setAppkey(std::optional<std::string> appkey);
  std::string channel() const;
  void setChannel(std::string channel);
  std::string wraperType() const;
  void setWraperType(std::string type);
  std::string wraperVersion() const;
  void setWraperVersion(std::string version);
  bool logEnabled() const { return logEnabled_; }
  void setLogEnabled(bool enabled) { logEnabled_ = enabled; }
  bool encryptEnabled() const { return encryptEnabled_; }
  void setEncryptEnabled(bool enabled) { encryptEnabled_ = enabled; }
  // True while analytics is switched off.
  bool aEnabled() const { return aEnabled_; }
  void setAEnabled(bool switchedOff) { aEnabled_ = switchedOff; }
  std::int32_t eNetStatus() const { return eNetStatus_; }
  void setENetStatus(std::int32_t status) { eNetStatus_ = status; }
  // The optional modules' versions, keyed by letter and "_ver".
  nlohmann::json moduleVer() const;
  void setModuleVersion(const std::string& key, const std::string& version);
  // One operation wide.
  dispatch::OperationQueue& slnetworkerQueue() { return slnetworkerQueue_; }
  ui::BackgroundTaskIdentifier backgroundTaskIdentifier() const;

  // The internet reachability monitor, made with the cache.
  const std::shared_ptr<OLReachability>& internetReachability() const { return internetReachability_; }
  // Follows reachability from now on: starts the monitor's notifier on this thread's run loop (on
  // the main queue's when this thread runs none), takes each change it announces to
  // updateReachability, and updates once now. The library calls it once, after making the cache.
  void startNetworkMonitoring();
  // The monitor's status now, as below.
  void updateReachability(const OLReachability& reachability);
  // The new network status: with a network, idle envelope work and the stateless upload; then the
  // change is posted.
  void updateReachability(std::int32_t status);
  void appActivate();
  void appInactivate();
  void endBackgroundTask();
  // Queues one stateless upload for the waiting stateless envelopes, if any.
  void flushStatelessFile();

 private:
  // Sends idle envelope work from `source` and flushes the stateless envelopes.
  void requestIdleWork(const char* source);

  const std::weak_ptr<LibraryContext> library_;
  mutable std::mutex propertiesMutex_;
  std::optional<std::string> appkey_;  // guarded by propertiesMutex_
  std::string channel_;                // guarded by propertiesMutex_
  std::string wraperType_;             // guarded by propertiesMutex_
  std::string wraperVersion_;          // guarded by propertiesMutex_
  nlohmann::json moduleVer_;           // guarded by propertiesMutex_
  std::atomic<bool> logEnabled_ = false;
  std::atomic<bool> encryptEnabled_ = false;
  std::atomic<bool> aEnabled_ = false;
  std::atomic<std::int32_t> eNetStatus_ = 0;
  mutable std::mutex backgroundTaskMutex_;
  ui::BackgroundTaskIdentifier backgroundTask_ = ui::UIBackgroundTaskInvalid;  // guarded by backgroundTaskMutex_

  std::mutex memoryMutex_;
  nlohmann::json cachedDict_ = nlohmann::json::object();  // guarded by memoryMutex_
  std::mutex countersMutex_;
  std::mutex flushMutex_;  // serialises flushStatelessFile

  dispatch::OperationQueue slnetworkerQueue_;
  const std::shared_ptr<OLReachability> internetReachability_;
  std::shared_ptr<void> reachabilityObserver_;  // set once, by startNetworkMonitoring
  std::shared_ptr<void> resignObserver_;
  std::shared_ptr<void> activeObserver_;
};

}  // namespace olcommon
