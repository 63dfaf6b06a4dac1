#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace olanalytics {
class MetrovaApp;
class MetrovaInternal;
class MetrovaSession;
class OLAAttribute;
class OLUaDB;
class OLComDebugEvent;
class OLComFilterManager;
class OLComReportPolicyManager;
}  // namespace olanalytics

namespace olanalytics::internal {

// What analytics keeps for one process, in its slot of the library context: the shared instances,
// each made on first use, and the once-guards. A new context (a test's, a relaunch's) starts
// fresh. Declared so that what uses the store goes before it.
struct AnalyticsLayer {
  AnalyticsLayer();
  ~AnalyticsLayer();

  std::once_flag storeOnce;
  std::unique_ptr<OLUaDB> store;
  std::once_flag appOnce;
  std::shared_ptr<MetrovaApp> app;
  std::once_flag engineOnce;
  std::shared_ptr<MetrovaInternal> engine;
  std::once_flag sessionOnce;
  std::shared_ptr<MetrovaSession> session;
  std::once_flag debugEventOnce;
  std::shared_ptr<OLComDebugEvent> debugEvent;
  std::once_flag policyManagerOnce;
  std::shared_ptr<OLComReportPolicyManager> policyManager;
  std::once_flag filterManagerOnce;
  std::shared_ptr<OLComFilterManager> filterManager;
  std::once_flag attributeOnce;
  std::shared_ptr<OLAAttribute> attribute;

  // Metrova startWithAppkey: and MetrovaSession startAnalyticsWithAppkey:, once each.
  std::once_flag publicStart;
  std::once_flag sessionStart;
  // Metrova setAutoPageEnabled: takes its first call only.
  std::atomic<bool> autoPageSettingMade = false;
};

// The current library context's analytics layer.
AnalyticsLayer& analyticsLayer();

}  // namespace olanalytics::internal
