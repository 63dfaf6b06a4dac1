/*
 * Stores session starts and turns them into envelopes, built directly or placed in the builder's
 * cache table. A start is written as a row first; packaging reads the version's rows back
 * according to the defence level, and the common last step removes them once the result counts as
 * sent. Under the defcon policy a refused commit can still store its row for a later envelope. A
 * stored key marks the activation as reported, and until it is set each header says so.
 * Reachability changes only queue an event; they build nothing themselves.
 */
#include "OLAnalytics/Core/internal/SessionStarts.h"

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/internal/ReportBody.h"
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/DeviceObservation.h"

namespace olanalytics::internal {
namespace {

using olcommon::OLConfigureCache;

constexpr const char* kActivateMessageKey = "olActivateMsg";
constexpr const char* kLastSessionStartPostKey = "olSBLastPostInterval";
constexpr const char* kCacheRowType = "sessionstart";

std::string currentVersion() { return olcommon::OLHelper::appVersionString(); }

std::string nowText() { return std::to_string(olcommon::OLHelper::UTCTimeIntervalMS()); }

// Both conditions must hold: the stored text is exactly "YES" and the network status is 1 or 2.
// Any other status counts as not sendable.
bool sendable() {
  const std::int32_t status = OLConfigureCache::sharedInstance().eNetStatus();
  return OLConfigureCache::textWithKey("olZeroKey") == "YES" && (status == 1 || status == 2);
}

void logResult(const nlohmann::json& result) {
  olcommon::sdk_debug_log("session start envelope: %@", jsonText(result));
}

}  // namespace

// Chooses between making an envelope from rows already stored (`isMake`) and storing a new start
// first. Only the defcon policy can refuse, and only under it does the defence level apply; under
// other policies the level is 0.
void SessionStarts::sessionStartForBegonia(const nlohmann::json& header, const std::string& version, bool isProFile,
                                           bool isMake) {
  std::shared_ptr<OLComReportPolicy> policy = OLComReportPolicyManager::sharedInstance()->curReportPolicy();
  if (policy && policy->reportPolicyType() == kReportPolicyDefcon) {
    const std::optional<nlohmann::json> lastPost = OLConfigureCache::objectWithKey(kLastSessionStartPostKey);
    // A missing or non-numeric last post is passed on as null, so the policy does not get a value
    // of another type.
    const nlohmann::json context = {{kDefconLastPostKey, lastPost && lastPost->is_number() ? *lastPost : nullptr}};
    if (policy->doShouldCommitJobwithContext(context)) {
      if (isMake) {
        doMakeSessionStartEnvelopeForBegonia(header, currentVersion(), defconLevel(), isProFile);
      } else {
        doSessionStartForBegonia(header, version, defconLevel(), isProFile);
      }
    } else if (!isMake) {
      // The refused start is still stored, so a later envelope can carry it. A refused `isMake`
      // has no new start to keep and does nothing.
      doCreateSessionStartForBegonia(header, version);
    }
    return;
  }
  if (isMake) {
    doMakeSessionStartEnvelopeForBegonia(header, version, 0, isProFile);
  } else {
    doSessionStartForBegonia(header, version, 0, isProFile);
  }
}

void SessionStarts::doSessionStartForBegonia(const nlohmann::json& header, std::string version, int defcon,
                                             bool isProFile) {
  // `version` is taken by value so that an empty one can be replaced once for both steps. The row
  // must be stored before the envelope is made: at levels 0 and 1 packaging finds nothing in an
  // empty table and no envelope follows.
  if (version.empty()) version = currentVersion();
  doCreateSessionStartForBegonia(header, version);
  doMakeSessionStartEnvelopeForBegonia(header, version, defcon, isProFile);
}

void SessionStarts::doCreateSessionStartForBegonia(const nlohmann::json&, const std::string&) {
  const std::string sid = engine_.sessionID();
  // The row is stored under the engine's session id, so without a session there is nothing to
  // store.
  if (sid.empty()) return;
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  // State 4 takes the launch time, other states the last launch time. The fraction is cut off when
  // stored: 1000.7 becomes "1000".
  const double start = engine_.state() == 4 ? session.launchTime() : session.lastLaunchTime();
  nlohmann::json property = {{"state_s", engine_.state()}};
  nlohmann::json preProperties = OLAAttribute::sharedInstance().pellorPreDic();
  if (!preProperties.empty()) property["_$pp"] = std::move(preProperties);
  storeSucceeded(OLUaDB::sharedInstance().insertSessionToStTable(sid, std::to_string(static_cast<std::int64_t>(start)),
                                                                 jsonText(property)),
                 kStoreInsertFailed, OLUaDB::kSessionStartTable);
}

// The order decides who wins: the caller's header may replace "st", but "atm" is set after it and
// cannot be overridden. `first` stays true on later calls until finish() has stored the activation
// key.
nlohmann::json SessionStarts::extraHeader(const nlohmann::json& header, bool& first) {
  nlohmann::json extra = {{"st", "1"}};
  if (header.is_object()) extra.update(header);
  first = !OLConfigureCache::objectWithKey(kActivateMessageKey);
  if (first) extra["atm"] = "1";
  return extra;
}

// The two conditions differ on purpose of the result: a failure for size, such as {"exception":
// 113}, lets the rows go but does not mark the activation, so the next header carries "atm" again.
// An empty result does neither.
void SessionStarts::finish(const nlohmann::json& result, const std::string& version, bool first,
                           const EnvelopeWithdrawal& made) {
  if (rowsSent(result)) {
    // If the rows cannot be removed, the envelope noted in `made` is withdrawn, so the same starts
    // are not sent twice.
    engine_.report().rowsRemoved(
        OLUaDB::sharedInstance().clearStDataInTableWithVersion(OLUaDB::kSessionStartTable, version, ""),
        OLUaDB::kSessionStartTable, made);
  }
  if (first && !result.empty() && !result.contains("exception")) {
    OLConfigureCache::setObject(olcommon::OLHelper::UTCTimeIntervalMS(), kActivateMessageKey);
  }
  logResult(result);
}

// Answers null when there is nothing to send, which both callers take as the end. Levels 3 and 2
// do not read the store; levels 0 and 1 need at least one stored row of the version.
nlohmann::json SessionStarts::package(const nlohmann::json& extra, const std::string& version, int defcon) {
  if (defcon == 3) return OLComPackage::packageMetadataWithExtHeadersData(extra);
  if (defcon == 2) {
    // Level 2 reports a single start made up on the spot from the app's session id and the present
    // time, whatever rows are stored.
    const StoreRows fresh = {{{"sessionId", MetrovaApp::sessionId()}, {"start_time", nowText()}}};
    return OLComPackage::packageWithErrors({}, {}, {}, nullptr, nullptr, nullptr, nullptr, extra, fresh);
  }
  if (defcon != 0 && defcon != 1) return nullptr;
  foundation::Result<StoreRows> rows = OLUaDB::sharedInstance().loadStTableWithVersion(version, "");
  if (!storeSucceeded(rows, kStoreQueryFailed, OLUaDB::kSessionStartTable) || rows.value().empty()) return nullptr;
  if (defcon == 0) {
    return OLComPackage::packageWithErrors({}, {}, {}, nullptr, ReportBody::buildProfileDataForBegonia(), nullptr,
                                           nullptr, extra, rows.value());
  }
  // Level 1 keeps only the session id and start time, so the stored properties, such as "state_s",
  // stay out of the envelope.
  StoreRows reduced;
  for (const StoreRow& row : rows.value()) reduced.push_back({{"sessionId", row["sessionId"]}, {"start_time", row["start_time"]}});
  return OLComPackage::packageWithErrors({}, {}, {}, nullptr, nullptr, nullptr, nullptr, extra, reduced);
}

void SessionStarts::doMakeSessionStartEnvelopeForBegonia(const nlohmann::json& header, const std::string& version,
                                                         int defcon, bool isProFile) {
  bool first = false;
  const nlohmann::json extra = extraHeader(header, first);
  // An activation not yet reported gets past the sendable() check below, as does `isProFile`. The
  // member is reset once the check is passed, so it helps one attempt.
  if (first) firstActivation_ = true;
  if (!sendable() && !firstActivation_ && !isProFile) return;
  firstActivation_ = false;
  const nlohmann::json body = package(extra, version, defcon);
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if (!body.is_object() || !body.contains("content") || !builder) return;
  builder->maxDataSpace();
  // Noted before the build, so that finish() can have this envelope withdrawn if its rows cannot
  // be removed.
  const EnvelopeWithdrawal made = EnvelopeWithdrawal::before(*builder, kSubFolder);
  finish(builder->buildEnvelopeWithExtHeader(body.value("header", nlohmann::json::object()), body["content"], kSubFolder),
         version, first, made);
}

// Unlike the direct build, this neither asks sendable() nor touches firstActivation_. The body
// goes into the builder's cache table, so finish() gets an empty withdrawal.
void SessionStarts::doMakeSessionStartEnvelopeForZero(const nlohmann::json& header, const std::string& version,
                                                      int defcon, bool) {
  bool first = false;
  const nlohmann::json body = package(extraHeader(header, first), version, defcon);
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if (!body.is_object() || !body.contains("content") || !builder) return;
  finish(builder->insertToCacheTable(body.value("header", nlohmann::json::object()), body["content"], kCacheRowType,
                                     std::nullopt, olcommon::kLibraryVersion),
         version, first, EnvelopeWithdrawal());
}

void SessionStarts::asyncMakeSessionStartEnvelopeForBegonia(const nlohmann::json& header, const std::string& version) {
  // The version is fixed when the event is queued, not when it is handled. A null header is left
  // out of the event altogether.
  nlohmann::json object = {{"version", version.empty() ? currentVersion() : version}};
  if (!header.is_null()) object["header"] = header;
  olcommon::OLWorkDispatch::sendEvent(object, kTypeSessionStartEnvelope, engine_.shared_from_this());
}

void SessionStarts::olNetWorkReachabilityChangedFromOLCommon(std::int32_t status) {
  // Status 0 is ignored; any other change queues an envelope for the current version, and
  // sendable() is asked only when that envelope is made.
  if (status != 0) asyncMakeSessionStartEnvelopeForBegonia(nullptr, "");
}

std::shared_ptr<void> SessionStarts::followReachability() {
  // The callback holds the engine weakly, so observing does not keep it alive, and a notification
  // after its end does nothing. The object is cast unchecked: the sender must post a std::int32_t,
  // while a null object is ignored.
  return olcommon::internal::observeNotification(
      olcommon::LibraryContext::current().deviceShared(), olcommon::kOLReachabilityChangedNotificationFromOLCommon,
      [weak = engine_.weak_from_this()](const foundation::Notification& notification) {
        const auto* status = static_cast<const std::int32_t*>(notification.object.get());
        if (std::shared_ptr<MetrovaInternal> engine = weak.lock(); engine && status) {
          engine->olNetWorkReachabilityChangedFromOLCommon(*status);
        }
      });
}

}  // namespace olanalytics::internal
