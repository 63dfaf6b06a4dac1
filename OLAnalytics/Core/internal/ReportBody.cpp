/*
 * Builds the analytics report from the stored rows, fits it to the space an envelope has, and
 * deletes the rows once they are sent. A normal round flushes memory to the store, reads the
 * tables, trims the body, has the builder make the envelope and then clears the rows. The defcon
 * level decides beforehand how much is read or thrown away. The deletion and the envelope belong
 * together: if the rows cannot be deleted, the envelope is withdrawn, and later idle events
 * consult the flag this leaves.
 */
#include "OLAnalytics/Core/internal/ReportBody.h"

#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/internal/UnsentRows.h"
#include "OLAnalytics/Models/OLANError.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olanalytics::internal {
namespace {

using olcommon::OLConfigureCache;

constexpr std::int64_t kDummySessionLength = 60000;  // ms
// Only names the tables in log lines; which rows go is decided by the store call.
constexpr const char* kReportedTables = "__er, __et, __sd";

bool hasAppKey() { return !OLConfigureCache::sharedInstance().appkey().value_or("").empty(); }

bool activated() { return OLConfigureCache::textWithKey("olZeroKey") == "YES"; }

// Size in bytes of the serialized JSON. Null and empty bodies count as 0 rather than the length of
// their brackets, and so does a body that cannot be serialized.
std::int64_t jsonLength(const nlohmann::json& body) {
  if (body.is_null() || body.empty()) return 0;
  return static_cast<std::int64_t>(olcommon::OLUtils::JSONFragment(body).value_or("").size());
}

// The rows a read answered; its failure logged and handed on.
foundation::Result<StoreRows> logged(foundation::Result<StoreRows> rows, std::string_view table) {
  storeSucceeded(rows, kStoreQueryFailed, table);
  return rows;
}

}  // namespace

// No value means that no failure was reported, which is also the answer for a result that is no
// object, so callers rule that out first. An exception that is not a number gives code 0, still a
// failure: test the optional, not the number. Each call on a failed result logs a line.
std::optional<std::int64_t> buildFailure(const nlohmann::json& result) {
  if (!result.is_object() || !result.contains("exception")) return std::nullopt;
  const nlohmann::json& exception = result["exception"];
  const std::int64_t code = exception.is_number() ? exception.get<std::int64_t>() : 0;
  logAnalytics(olcommon::kLogFlagError, "analytics_init_error38", code);
  return code;
}

// The two too-long failures count as sent, so their rows are deleted; kept, they would go into the
// next report and could fail the same way again. Any other failure keeps the rows for another try,
// and so does an empty result.
bool rowsSent(const nlohmann::json& result) {
  if (!result.is_object() || result.empty()) return false;
  const std::optional<std::int64_t> failure = buildFailure(result);
  return !failure || *failure == olcommon::kEnvelopeJSONTooLong || *failure == olcommon::kEnvelopeTooLong;
}

// An empty object means there is nothing to report yet, null that the space is too small or a read
// failed. Callers look for "content", which neither has.
nlohmann::json ReportBody::setupReportDataForBegonia(std::int64_t budget) {
  if (!hasAppKey() || !engine_.marloSessionBegin()) return nlohmann::json::object();
  if (budget < kSmallestBudget) {
    // shared_from_this() requires the engine to be owned by a shared_ptr.
    olcommon::OLWorkDispatch::sendEvent(std::any(), olcommon::kEventComponentEnvelope, engine_.shared_from_this());
    return nullptr;
  }
  const std::string version = olcommon::OLHelper::appVersionString();
  // Dropped before reading, so rows left out of an earlier report are not logged as cleared with
  // this one.
  unsentRows_.reset();
  nlohmann::json body =
      readCachedDataForBegoniaWithBody(readCachedDataForBegoniaWithVersion(version, ""), budget, version);
  if (std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder()) {
    // Taken now because the envelope may be built by the caller from the returned body; a failed
    // deletion later needs this to withdraw it.
    lastEnvelope_ = EnvelopeWithdrawal::before(*builder);
  }
  return body;
}

nlohmann::json ReportBody::readCachedDataForBegoniaWithVersion(const std::string& version, const std::string& sid) {
  // Events still in memory have to reach the store first, or the read below would miss them.
  engine_.flushMemoryEventsIntoDB();
  foundation::Result<nlohmann::json> body = buildBodySegForBegoniaWithVersion(version, sid);
  return body ? std::move(body).value() : nullptr;
}

// Trims in steps. With maxSize 1000, a body of 1500 whose analytics take 1400 loses "ekv", "gkv"
// and "error"; if 300 remain, they are sent with "eof" set to 1500. A body of 1100 with analytics
// of 900 loses none of these, but is rebuilt from its header and analytics alone.
nlohmann::json ReportBody::readCachedDataForBegoniaWithBody(nlohmann::json body, std::int64_t maxSize,
                                                            const std::string& version) {
  if (body.is_null()) return nullptr;
  const std::int64_t length = jsonLength(body);
  if (length <= maxSize) return body;
  nlohmann::json header = body.contains("header") ? body["header"] : nlohmann::json::object();
  header["eof"] = length;
  // A copy, so that body still holds the full lists when the cleared rows are logged below.
  nlohmann::json analytics = body["content"]["analytics"];
  // The rows of what is left out go with the rows of what is sent.
  std::optional<UnsentRows> unsent;
  if (jsonLength(analytics) > maxSize) {
    unsent = UnsentRows::of(analytics, false, length, maxSize);
    for (const char* part : {"ekv", "gkv", "error"}) analytics.erase(part);
  }
  // Nothing is left, or it is still too large. The rows are deleted, since they would overflow
  // again next time, and the empty object makes callers build no envelope.
  if (analytics.empty() || jsonLength(analytics) > maxSize) {
    if (storeSucceeded(OLUaDB::sharedInstance().clearReportedRowsWithVersion(version), kStoreDeleteFailed,
                       kReportedTables)) {
      UnsentRows::of(body["content"]["analytics"], true, length, maxSize).logCleared();
    }
    return nlohmann::json::object();
  }
  // Empty when nothing was left out, which also replaces any earlier value.
  unsentRows_ = unsent;
  return {{"header", std::move(header)}, {"content", {{"analytics", std::move(analytics)}}}};
}

// Levels 1 to 3 discard errors and events, in memory and in the store. Level 1 still reports the
// sessions, level 2 replaces them with one dummy session, and level 3 drops them and returns only
// metadata. At other levels everything is read, and one failed read fails the whole body, so a
// partial report is never passed off as complete.
foundation::Result<nlohmann::json> ReportBody::buildBodySegForBegoniaWithVersion(const std::string& version,
                                                                                 const std::string& sid) {
  const int defcon = defconLevel();
  StoreRows errors;
  StoreRows events;
  nlohmann::json profile;
  if (defcon >= 1 && defcon <= 3) {
    engine_.removeInstanceMsgs();
    engine_.removeInstanceMsgsFromDB();
    if (defcon == 3) {
      engine_.removeSessions();
      return OLComPackage::packageMetadataWithExtHeadersData(nullptr);
    }
    if (defcon == 2) {
      engine_.removeSessions();
      // Inserted after the sessions are removed and before they are read below, so the read finds
      // it.
      buildDummySession();
    }
  } else {
    foundation::Result<StoreRows> storedErrors = buildErrorsWithVersion(version, sid);
    if (!storedErrors) return storedErrors.error();
    foundation::Result<StoreRows> storedEvents = buildEventsWithVersion(version, sid);
    if (!storedEvents) return storedEvents.error();
    errors = std::move(storedErrors).value();
    events = std::move(storedEvents).value();
    profile = buildProfileDataForBegonia();
  }
  foundation::Result<StoreRows> sessions = buildSessionsWithVersion(version, sid);
  if (!sessions) return sessions.error();
  return OLComPackage::packageWithErrors(errors, events, sessions.value(), buildThreePartiesDataForBegonia(), profile,
                                         buildGameDataForBegonia(), buildABExperimentDataForBegonia(), nullptr, {});
}

// Gives null when a defcon policy is in force and refuses. Unlike the budgeted path it neither
// flushes memory nor trims, so a caller must store pending events first.
nlohmann::json ReportBody::ForceBuildReportData() {
  std::shared_ptr<OLComReportPolicy> policy = OLComReportPolicyManager::sharedInstance()->curReportPolicy();
  if (policy && policy->reportPolicyType() == kReportPolicyDefcon && !policy->doShouldCommitJobwithContext(std::any())) {
    return nullptr;
  }
  return ForceBuildReportDataWithVersion(olcommon::OLHelper::appVersionString());
}

nlohmann::json ReportBody::ForceBuildReportDataWithVersion(const std::string& version) {
  foundation::Result<nlohmann::json> body = buildBodySegForBegoniaWithVersion(version, "");
  return body ? std::move(body).value() : nullptr;
}

// Stricter than removeCacheData(): any exception keeps the rows, the too-long ones included. The
// rows left out for size are logged as cleared only once the deletion has succeeded.
void ReportBody::removeCacheDataForBegonia(const nlohmann::json& result, const std::string& version) {
  if (!result.is_object() || result.empty() || buildFailure(result)) return;
  if (versionRemoved(version) && unsentRows_) unsentRows_->logCleared();
  unsentRows_.reset();
}

void ReportBody::removeCacheData(const nlohmann::json& result, const std::string& version) {
  if (rowsSent(result)) versionRemoved(version);
}

bool ReportBody::versionRemoved(const std::string& version) {
  return rowsRemoved(OLUaDB::sharedInstance().clearReportedRowsWithVersion(version), kReportedTables, lastEnvelope_);
}

nlohmann::json ReportBody::buildEnvelope(olcommon::EnvelopeBuilding& builder, const nlohmann::json& header,
                                         const nlohmann::json& content) {
  // Has to precede the build, as it marks the state that a withdrawal goes back to.
  lastEnvelope_ = EnvelopeWithdrawal::before(builder);
  return builder.buildEnvelopeWithExtHeader(header, content);
}

// If the deletion fails, the rows stay in the store and would be reported a second time, so the
// envelope made from them is withdrawn.
bool ReportBody::rowsRemoved(const foundation::Result<void>& cleared, std::string_view table,
                             const EnvelopeWithdrawal& made) {
  if (storeSucceeded(cleared, kStoreDeleteFailed, table)) return true;
  made.withdraw();
  awaitingTrigger_ = true;
  return false;
}

// An idle event that follows an upload joins only while no failed deletion is pending. Every other
// event, also one whose context is no JSON, calls triggered() and joins.
bool ReportBody::joinsIdleEnvelope(const std::any& context) {
  const auto* value = std::any_cast<nlohmann::json>(&context);
  const bool afterUpload = value && value->is_object() &&
                           value->value(olcommon::kIdleFromKey, nlohmann::json()) == olcommon::kIdleFromNetwork;
  if (!afterUpload) triggered();
  return !afterUpload || !awaitingTrigger_;
}

void ReportBody::buildDataForBegonia() {
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if (!builder || !builder->isReadyBuild() || !hasAppKey() || !activated()) return;
  const nlohmann::json data = engine_.setupReportData(builder->maxDataSpace());
  // Covers both the null and the empty object that setupReportDataForBegonia() can give.
  if (!data.is_object() || !data.contains("content")) return;
  engine_.removeCacheData(buildEnvelope(*builder, data.value("header", nlohmann::json::object()), data["content"]));
}

// Sends sessions alone, without errors or events. The level comes from the builder here: 3 and 2
// remove the stored sessions, 2 then adds the dummy one, and only 0 adds the profile.
void ReportBody::buildActivateSessionForBegonia() {
  const std::int32_t status = OLConfigureCache::sharedInstance().eNetStatus();
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if ((status != 1 && status != 2) || !builder) return;
  const int defcon = builder->defcon();
  nlohmann::json profile;
  if (defcon == 3 || defcon == 2) engine_.removeSessions();
  if (defcon == 2) buildDummySession();
  if (defcon == 0) profile = buildProfileDataForBegonia();
  const std::string version = olcommon::OLHelper::appVersionString();
  foundation::Result<StoreRows> sessions = buildSessionsWithVersion(version, "");
  if (!sessions) return;
  const nlohmann::json body =
      OLComPackage::packageWithErrors({}, {}, sessions.value(), nullptr, profile, nullptr, nullptr, nullptr, {});
  if (!body.is_object() || !body.contains("content")) return;
  if (rowsSent(buildEnvelope(*builder, body.value("header", nlohmann::json::object()), body["content"]))) {
    // Clears just the session table, because errors and events were not in this envelope and must
    // stay for a later report.
    rowsRemoved(OLANTerminate::clearDataInTableWithVersion(version, ""), OLUaDB::kSessionTable, lastEnvelope_);
  }
}

foundation::Result<StoreRows> ReportBody::buildErrorsWithVersion(const std::string& version, const std::string& sid) {
  return logged(OLANError::loadTableWithVersion(version, sid), OLUaDB::kErrorTable);
}

foundation::Result<StoreRows> ReportBody::buildEventsWithVersion(const std::string& version, const std::string& sid) {
  return logged(OLComEvent::loadTableWithVersion(version, sid), OLUaDB::kEventTable);
}

foundation::Result<StoreRows> ReportBody::buildSessionsWithVersion(const std::string& version, const std::string& sid) {
  return logged(OLANTerminate::loadTableWithVersion(version, sid), OLUaDB::kSessionTable);
}

// The location is added only if it is a non-empty object and the "inner_lbs" field is valid;
// otherwise the part is an empty object, not null.
nlohmann::json ReportBody::buildThreePartiesDataForBegonia() {
  std::optional<nlohmann::json> location = OLConfigureCache::memoryCacheObjectWithKey("amaploc");
  if (location && location->is_object() && !location->empty() && olcommon::OLConfigManager::isValidField("inner_lbs")) {
    return *location;
  }
  return nlohmann::json::object();
}

// Without a puid there is no profile, even if a provider is stored. A puid "user-1" without a
// provider is reported as "_adhoc" with "user-1", and a warning is logged.
nlohmann::json ReportBody::buildProfileDataForBegonia() {
  const std::string puid = storedText("OLProfilePUID").value_or("");
  if (olcommon::OLUtils::isEmptyString(puid)) return nullptr;
  std::string provider = storedText("OLProfileProvider").value_or("");
  if (olcommon::OLUtils::isEmptyString(provider)) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn1");
    provider = "_adhoc";
  }
  return {{"active_user", {{"provider", provider}, {"puid", puid}}}};
}

nlohmann::json ReportBody::buildABExperimentDataForBegonia() {
  std::optional<nlohmann::json> group = OLConfigureCache::objectWithKey("olExperimentGroupInfo");
  if (!group || !group->is_object() || group->empty() || integratedTestOn()) return nullptr;
  return {{"group_info", *group}};
}

// Writes the begin and then the end under the current session id. The end updates the row that the
// begin inserted, so the order matters: a start of 1000000 gives an end of 1060000.
void ReportBody::buildDummySession() {
  const std::string sid = engine_.sessionID();
  const auto start = static_cast<std::int64_t>(olcommon::OLHelper::UTCTimeIntervalMS());
  storeSucceeded(OLANTerminate::insertSessionBeginTable(sid, std::to_string(start)), kStoreInsertFailed,
                 OLUaDB::kSessionTable);
  storeSucceeded(OLANTerminate::insertSessionEndTable(sid, std::to_string(start + kDummySessionLength)),
                 kStoreUpdateFailed, OLUaDB::kSessionTable);
}

void ReportBody::outputOLLog(const nlohmann::json& body) {
  // The lists are written out only for a log manager that takes debug lines.
  if (!olcommon::internal::logLineWanted(olcommon::kLogComponentCommon, olcommon::kLogFlagDebug)) return;
  const nlohmann::json header = body.value("header", nlohmann::json::object());
  const auto field = [](const nlohmann::json& from, const char* key) {
    return jsonText(from.value(key, nlohmann::json()));
  };
  logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug2", field(header, "sdk_version"), field(header, "device_id"),
               field(header, "device_model"), field(header, "os_version"), field(header, "app_version"));
  const nlohmann::json content = body.value("content", nlohmann::json::object());
  // The analytics may sit under "content" or directly in the body, so both places are searched,
  // and one without them is skipped.
  for (const nlohmann::json* analytics : {&content, &body}) {
    auto found = analytics->find("analytics");
    if (found == analytics->end() || !found->is_object()) continue;
    logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug17", field(*found, "active_user"),
                 field(*found, "activate_msg"), field(*found, "sessions"), field(*found, "ekv"), field(*found, "error"));
    if (MetrovaApp::checkScenario(1)) logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug4", field(*found, "gkv"));
  }
}

}  // namespace olanalytics::internal
