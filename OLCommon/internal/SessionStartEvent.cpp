// Dispatcher type 6: the analytics engine's session start, kept in the upload cache before
// activation. The engine is reached by class name.

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/internal/ModuleNames.h"

namespace olcommon::internal {

// Runs the engine's calls in a fixed order: make the session start, ask for the report data, store
// it through the builder, then tell the engine what was stored. Each early return leaves the later
// calls out.
void startActivationSession(LibraryContext& library, EnvelopeBuilding& builder) {
  OLConfigureCache& cache = library.configureCache();
  const std::int32_t status = cache.eNetStatus();
  // An appkey that is missing counts as an empty one. Any status but 1 or 2 ends it here.
  if (cache.aEnabled() || (status != 1 && status != 2) || cache.appkey().value_or("").empty()) return;
  std::shared_ptr<objc::Object> engine = OLUtils::performClass(kAnalyticsEngineClass, "sharedInstance").object();
  if (!engine) return;
  // The four arguments match the selector's four colons by position.
  OLUtils::invoke(engine, "doMakeSessionStartEnvelopeForZero:version:defcon:isProFile:",
                  {nullptr, OLHelper::appVersionString(), builder.defcon(), false});
  objc::Value answer;
  OLUtils::invoke(engine, "setupReportData:", {builder.maxDataSpace()}, &answer);
  const nlohmann::json& report = answer.plist();
  if (!report.is_object() || !report.contains("content")) return;
  nlohmann::json result = nlohmann::json::object();
  // Without a cached row nothing is inserted, and removeCacheData: still runs with an empty
  // object.
  if (builder.cacheRowCount() >= 1) {
    const nlohmann::json header = report.contains("header") ? report.at("header") : nlohmann::json();
    result = builder.insertToCacheTable(header, report.at("content"), "a", std::nullopt, kLibraryVersion);
  }
  OLUtils::invoke(engine, "removeCacheData:", {result});
}

}  // namespace olcommon::internal
