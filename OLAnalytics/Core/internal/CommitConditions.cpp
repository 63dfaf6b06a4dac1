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
  OLComReportPolicyManager::sharedInstance()->startCommitJobWithHandler(
      [weak = engine_.weak_from_this()](bool commit, std::int32_t policyType, const std::any&) {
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
  const auto stored = [](const foundation::Result<std::int64_t>& rows) { return rows && rows.value() > 0; };
  const bool waiting = stored(OLComEvent::rowCountInTable()) || stored(OLANTerminate::rowCountInTable("")) ||
                       stored(OLANError::rowCountInTable()) || !engine_.terminates().empty() ||
                       !engine_.events().empty() || !engine_.ekv().empty() || !engine_.tmpContainer().empty();
  return waiting && !olcommon::OLConfigureCache::sharedInstance().appkey().value_or("").empty();
}

bool CommitConditions::additionalCondition(std::int32_t policyType, const std::any& context) const {
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  if (session.appBeKilling()) {
    logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug11");
    return false;
  }
  if (session.sessionStatus() == 0) return false;
  const bool job = hasJob();
  const auto* value = std::any_cast<nlohmann::json>(&context);
  if (policyType == kReportPolicyDefcon) return job || (value && value->is_object() && value->contains(kDefconLastPostKey));
  if (policyType != kReportPolicyBatch) return job;
  if (!value) return false;
  if (value->is_number()) return value->get<double>() == 0 && job;
  if (!value->is_object() || !value->contains(olcommon::kIdleFromKey)) return false;
  const nlohmann::json& from = (*value)[olcommon::kIdleFromKey];
  if (from == olcommon::kIdleFromReachability || from == olcommon::kIdleFromAppActivate) return job;
  if (from == olcommon::kIdleFromNetwork) {
    const foundation::Result<std::int64_t> sessions = OLANTerminate::rowCountInTable("");
    return job && sessions && sessions.value() > 0;
  }
  return false;
}

}  // namespace olanalytics::internal
