#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"

namespace olanalytics {

// Starts analytics and follows the application's life on the device's notification centre:
// becoming active starts a session (type 256) or, inside a running one, notes a new launch (275);
// resigning active ends it (257); terminating ends it at once. Every become-active after a resign
// starts a new session with a new id.
//
// Notifications arrive on the main thread; the flags and times are atomic, so any thread may read
// them. A stop on terminate runs on the work queue after the work queued before it.
class MetrovaSession {
 public:
  enum SessionStatus : std::int32_t { kNoSession = 0, kRunning = 1, kPaused = 2 };

  MetrovaSession();
  ~MetrovaSession();

  static MetrovaSession& sharedInstance();

  // The core's start: an empty key logs "analytics_init_error19"; otherwise the scenario type (1
  // with the game-analytics module, else 0) and, once per process, startWithAppkey.
  static void startAnalyticsWithAppkey(const std::string& appkey);
  // Registers the observers once and starts the first session.
  static void startWithAppkey(const std::string& appkey);
  // Cached under "scenariotype" and set on MetrovaApp.
  static void setScenarioType(std::uint64_t type);
  // Profile sign-in (271): the id is 1 to 64 characters, the provider at most 32 (UTF-16 units).
  static void signInPUID(const std::string& puid, const std::string& provider);
  static void profileSignInPUID(const std::string& puid);
  // An empty provider is "_adhoc".
  static void profileSignInPUID(const std::string& puid, const std::string& provider);
  static void profileSignOff();
  // From the main queue: sends `type` with {"olState": the application state} plus `object`'s
  // entries.
  static void getAppState(std::int32_t type, const nlohmann::json& object = nullptr);

  // The observers. A null notification stands for a call without one.
  void appActivate(const foundation::Notification* notification);
  void appInactivate(const foundation::Notification* notification);
  void beginSessionTime();
  // Now minus the session's start, in ms.
  std::int64_t endSessionTime() const;
  void ensureSessionLaunch();

  bool observerRegistered() const { return observerRegistered_; }
  bool appInBackGround() const { return appInBackGround_; }
  bool appBeKilling() const { return appBeKilling_; }
  bool appCrashed() const { return appCrashed_; }
  void setAppCrashed(bool crashed) { appCrashed_ = crashed; }
  std::int32_t sessionStatus() const { return sessionStatus_; }
  // ms since 1970.
  double lastLaunchTime() const { return lastLaunchTime_; }
  double launchTime() const { return launchTime_; }

 private:
  void registerObservers();

  std::mutex activateMutex_;
  std::atomic<bool> observerRegistered_ = false;
  std::atomic<bool> appInBackGround_ = false;
  std::atomic<bool> appBeKilling_ = false;
  std::atomic<bool> appCrashed_ = false;
  std::atomic<std::int32_t> sessionStatus_ = kNoSession;
  std::atomic<double> lastLaunchTime_ = 0;
  std::atomic<double> launchTime_ = 0;
  std::shared_ptr<void> activeObserver_;
  std::shared_ptr<void> resignObserver_;
  std::shared_ptr<void> terminateObserver_;
};

}  // namespace olanalytics
