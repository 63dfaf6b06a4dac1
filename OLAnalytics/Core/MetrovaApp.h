#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace olanalytics {

// The process-wide analytics settings that several parts read, and the maker of session ids.
// Any thread: the flags and numbers are atomic, the texts guarded.
class MetrovaApp {
 public:
  // Scenario type from "scenariotype" when cached; crash reports on.
  MetrovaApp();

  static MetrovaApp& sharedInstance();
  // 0: scenario type 0 or 1; 1: scenario type 1 or 5; any other n: false.
  static bool checkScenario(std::uint64_t n);
  // A new id: the MD5, as 32 upper-case hex digits, of the time in seconds with six decimals, the
  // app key and two random 32-bit numbers.
  static std::string sessionId();
  // The missing-app-key line, "analytics_init_error19".
  void noAppKeyException() const;

  bool crashReportEnabled() const { return crashReportEnabled_; }
  void setCrashReportEnabled(bool enabled) { crashReportEnabled_ = enabled; }
  bool autoPageEnabled() const { return autoPageEnabled_; }
  void setAutoPageEnabled(bool enabled) { autoPageEnabled_ = enabled; }
  bool appCrashedHandlerInstalled() const { return appCrashedHandlerInstalled_; }
  void setAppCrashedHandlerInstalled(bool installed) { appCrashedHandlerInstalled_ = installed; }
  std::uint64_t scenarioType() const { return scenarioType_; }
  void setScenarioType(std::uint64_t type) { scenarioType_ = type; }

  std::string appVersion() const;
  void setAppVersion(std::string version);
  std::string wrapperType() const;
  void setWrapperType(std::string type);
  std::string wrapperVersion() const;
  void setWrapperVersion(std::string version);
  // The last automatic page begun.
  std::string vcName() const;
  void setVcName(std::string name);
  // The page shown now, manual or automatic; empty when it ended.
  std::string pageView() const;
  void setPageView(std::string name);

 private:
  std::atomic<bool> crashReportEnabled_ = true;
  std::atomic<bool> autoPageEnabled_ = false;
  std::atomic<bool> appCrashedHandlerInstalled_ = false;
  std::atomic<std::uint64_t> scenarioType_ = 0;

  mutable std::mutex textsMutex_;
  std::string appVersion_;      // guarded by textsMutex_
  std::string wrapperType_;     // guarded by textsMutex_
  std::string wrapperVersion_;  // guarded by textsMutex_
  std::string vcName_;          // guarded by textsMutex_
  std::string pageView_;        // guarded by textsMutex_
};

}  // namespace olanalytics
