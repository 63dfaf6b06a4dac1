/*
 * Puts the engine's question whether to report to the policy manager, and says whether anything
 * waits to be reported. The job number goes out with the question, and the answer comes back to a
 * handler that picks what the engine's report builds. The added condition first rules out a dying
 * application and a missing session, then mostly rests on the check for waiting data, which looks
 * in memory before it counts stored rows.
 */
#include "OLAnalytics/Core/internal/CommitConditions.h"

#include <nlohmann/json.hpp>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Models/OLANError.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"

namespace olanalytics::internal {

void CommitConditions::beginPerformJob(int job) {
  engine_.report().triggered();
  OLComReportPolicyManager::sharedInstance()->startCommitJobWithHandler(
      [weak = engine_.weak_from_this()](bool commit, std::int32_t policyType, const std::any&) {
        // The handler holds the engine only weakly, so a late answer finds either a live engine,
        // kept alive until the build returns, or none and builds nothing.
        std::shared_ptr<MetrovaInternal> engine = weak.lock();
        if (!engine) return;
        if (commit) {
          engine->report().buildDataForBegonia();
        } else if (policyType == kReportPolicyInterval) {
          engine->report().buildActivateSessionForBegonia();
        }
      },
      nlohmann::json(job));
}

bool CommitConditions::hasJob() const {
  if (olcommon::OLConfigureCache::sharedInstance().appkey().value_or("").empty()) return false;
  if (!engine_.terminates().empty() || !engine_.events().empty() || !engine_.ekv().empty() ||
      !engine_.tmpContainer().empty()) {
    return true;
  }
  // A count that fails is taken as no rows. The tables are asked in turn and the first with a row
  // ends the search.
  const auto stored = [](const foundation::Result<std::int64_t>& rows, std::string_view table) {
    return storeSucceeded(rows, kStoreQueryFailed, table) && rows.value() > 0;
  };
  return stored(OLComEvent::rowCountInTable(), OLUaDB::kEventTable) ||
         stored(OLANTerminate::rowCountInTable(""), OLUaDB::kSessionTable) ||
         stored(OLANError::rowCountInTable(), OLUaDB::kErrorTable);
}

bool CommitConditions::additionalCondition(std::int32_t policyType, const std::any& context) const {
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  if (session.appBeKilling()) {
    logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug11");
    return false;
  }
  if (session.sessionStatus() == 0) return false;
  // The store is counted only where the answer depends on it: the batch policy asks after every
  // ten events, when the store may hold many rows.
  const auto* value = std::any_cast<nlohmann::json>(&context);
  if (policyType == kReportPolicyDefcon) {
    return (value && value->is_object() && value->contains(kDefconLastPostKey)) || hasJob();
  }
  if (policyType != kReportPolicyBatch) return hasJob();
  if (!value) return false;
  // A number is a job: 0 passes when something waits, while 1, a store of ten events, is refused
  // before the store is counted.
  if (value->is_number()) return value->get<double>() == 0 && hasJob();
  if (!value->is_object() || !value->contains(olcommon::kIdleFromKey)) return false;
  const nlohmann::json& from = (*value)[olcommon::kIdleFromKey];
  if (from == olcommon::kIdleFromReachability || from == olcommon::kIdleFromAppActivate) return hasJob();
  if (from == olcommon::kIdleFromNetwork) {
    const foundation::Result<std::int64_t> sessions = OLANTerminate::rowCountInTable("");
    return storeSucceeded(sessions, kStoreQueryFailed, OLUaDB::kSessionTable) && sessions.value() > 0 && hasJob();
  }
  return false;
}

}  // namespace olanalytics::internal
