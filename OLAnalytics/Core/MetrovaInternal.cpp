#include "OLAnalytics/Core/MetrovaInternal.h"

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Models/OLANError.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/dispatch/Queue.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;

constexpr const char* kFirstLaunchEventsKey = "pellorFirstEvent";
constexpr const char* kAppVersionKey = "OLAppVersion";
constexpr const char* kSessionStartSubFolder = "sessionstart";
constexpr std::uint64_t kSessionStartEnvelopes = 100;
constexpr std::size_t kEventsPerStore = 10;
constexpr std::int32_t kPolicyRealTime = 1;
constexpr std::int32_t kPolicyDefcon = 10;

void noteAppVersion() { olcommon::OLConfigureCache::setObject(olcommon::OLHelper::appVersionString(), kAppVersionKey); }

std::string millisecondsText(double milliseconds) { return std::to_string(static_cast<std::int64_t>(milliseconds)); }

}  // namespace

MetrovaInternal::MetrovaInternal() : sessionID_(MetrovaApp::sessionId()) {
  OLUaDB::sharedInstance();
  std::optional<nlohmann::json> firstLaunch = olcommon::OLConfigureCache::objectWithKey(kFirstLaunchEventsKey);
  if (firstLaunch && firstLaunch->is_object() && !firstLaunch->empty()) track_list_ = *firstLaunch;
  olcommon::OLEnvelopeBuild::setEnvelopeSubFolder(kSessionStartSubFolder, kSessionStartEnvelopes);
}

MetrovaInternal::~MetrovaInternal() = default;

std::shared_ptr<MetrovaInternal> MetrovaInternal::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  std::call_once(layer.engineOnce, [&] { layer.engine = std::make_shared<MetrovaInternal>(); });
  return layer.engine;
}

void MetrovaInternal::runInWorkQueue(const std::function<void()>& work) {
  if (olcommon::OLWorkDispatch::isInWorkQueue()) {
    work();
  } else {
    olcommon::OLWorkDispatch::getWorkQueue()->sync(work);
  }
}

void MetrovaInternal::workEvent(const olcommon::OLDispatchEvent& event) {
  if (olcommon::OLConfigureCache::sharedInstance().aEnabled()) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn23");
    return;
  }
  const std::int32_t type = event.eEventType;
  const auto* record = std::any_cast<EventRecord>(&event.object);
  const auto counted = record ? std::dynamic_pointer_cast<OLComCountEvent>(*record) : nullptr;
  switch (type) {
    case kTypeSessionStart:
      if (const auto* object = std::any_cast<nlohmann::json>(&event.object)) sessionStarted(*object);
      return;
    case kTypeTerminate:
      if (const auto* duration = std::any_cast<std::int64_t>(&event.object)) terminated(*duration);
      return;
    case kTypeEvent:
    case kTypeError:
    case kTypeKeyedEvent:
      if (record && *record) recordArrived(type, *record);
      return;
    case kTypeEventBegin:
    case kTypeKeyedEventBegin:
      if (!counted) return;
      counted->values.update(eventAttribute(*counted));
      setEventSessionID(*counted);
      type == kTypeEventBegin ? eventBegin(counted) : ekvBegin(counted);
      return;
    case kTypeEventEnd:
    case kTypeKeyedEventEnd:
      if (!counted) return;
      setEventSessionID(*counted);
      type == kTypeEventEnd ? eventEnd(*counted) : ekvEnd(*counted);
      return;
    case kTypeAutoPageEnd:
    case kTypePageWithDuration:
    case kTypePageBegin:
    case kTypePageEnd:
    case kTypeAutoPageBegin:
      pages_.workEvent(type, event.object);
      return;
    case kTypeNewLaunch:
      if (state_ == 3) state_ = 4;
      return;
    // Profiles, properties, debug events and session-start envelopes are not handled here yet.
    case kTypeProfileSignIn:
    case kTypeProfileSignOff:
    case kTypeSessionStartEnvelope:
    case kTypeDebugEvent:
    case kTypePageActionLog:
      return;
    default:
      if (type >= kTypeFirstPropertyType && type <= kTypeLastPropertyType) return;
      logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn22", type);
  }
}

nlohmann::json MetrovaInternal::setupReportData(std::int64_t) { return nullptr; }

void MetrovaInternal::removeCacheData(const nlohmann::json&) {}

void MetrovaInternal::sessionStarted(const nlohmann::json& object) {
  if (object.contains("olState") && object["olState"].is_number_integer()) state_ = object["olState"].get<std::int32_t>();
  loadCacheFromTempContainer();
  const std::string sid = sessionID();
  internal::storeSucceeded(
      OLANTerminate::insertSessionTable(sid, millisecondsText(MetrovaSession::sharedInstance().lastLaunchTime())),
      internal::kStoreInsertFailed, OLUaDB::kSessionTable);
  pellorSessionBegin_ = true;
  marloSessionBegin_ = true;
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info3", sid);
}

void MetrovaInternal::terminated(std::int64_t duration) {
  doPairCurAutoPage();
  stopSession(duration);
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info4", sessionID());
  noteAppVersion();
  saveAndCleanCache();
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info2");
}

void MetrovaInternal::recordArrived(std::int32_t type, const EventRecord& record) {
  if (!checkEventLimit()) return;
  setEventSessionID(*record);
  record->values.update(eventAttribute(*record));
  addEvent(record, arrayWithEventType(type));
}

bool MetrovaInternal::checkEventLimit() { return window_.admit(); }

MetrovaInternal::Container* MetrovaInternal::arrayWithEventType(std::int32_t type) {
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  if (session.appInBackGround() || session.sessionStatus() == 0) return &tmpContainer_;
  switch (type) {
    case kTypeTerminate:
      return &terminates_;
    case kTypeEvent:
      return &events_;
    case kTypeError:
      return &errors_;
    case kTypeKeyedEvent:
      return &ekv_;
    default:
      return nullptr;
  }
}

void MetrovaInternal::addEvent(const EventRecord& record, Container* container) {
  if (!record || !container) return;
  container->push_back(record);
  record->outputOLLog();
  if (events_.size() + ekv_.size() >= kEventsPerStore) storeEvents();
}

void MetrovaInternal::storeEvents() {
  Container records = events_;
  records.insert(records.end(), ekv_.begin(), ekv_.end());
  events_.clear();
  ekv_.clear();
  if (!records.empty()) {
    internal::storeSucceeded(OLComEvent::addEvent(records), internal::kStoreInsertFailed, OLUaDB::kEventTable);
  }
  window_.save(false);
}

void MetrovaInternal::eventBegin(const std::shared_ptr<OLComCountEvent>& record) { timedEvents_.begin(record, false); }

void MetrovaInternal::ekvBegin(const std::shared_ptr<OLComCountEvent>& record) { timedEvents_.begin(record, true); }

void MetrovaInternal::eventEnd(const OLComCountEvent& record) {
  std::shared_ptr<OLComCountEvent> begun = timedEvents_.end(record, false);
  if (begun && begun->du <= kLongestTimedEvent && checkEventLimit()) addEvent(begun, arrayWithEventType(kTypeEvent));
}

void MetrovaInternal::ekvEnd(const OLComCountEvent& record) {
  std::shared_ptr<OLComCountEvent> begun = timedEvents_.end(record, true);
  if (begun && begun->du <= kLongestTimedEvent && checkEventLimit()) {
    addEvent(begun, arrayWithEventType(kTypeKeyedEvent));
  }
}

void MetrovaInternal::stopSession(std::int64_t duration) {
  std::lock_guard lock(sqlLock_);
  auto record = std::make_shared<OLANTerminate>(static_cast<double>(duration));
  const std::string sid = sessionID();
  const std::string end = millisecondsText(MetrovaSession::sharedInstance().lastLaunchTime() + static_cast<double>(duration));
  internal::storeSucceeded(OLANTerminate::insertSessionEndTable(sid, end), internal::kStoreUpdateFailed,
                           OLUaDB::kSessionTable);
  record->session_id = sid;
  pages_.attachToSession();
  terminates_.push_back(record);
  record->outputOLLog();
  timedEvents_.clear();
  pages_.forgetClosedAutoPages();
}

void MetrovaInternal::loadCacheFromTempContainer() {
  for (const EventRecord& record : tmpContainer_) {
    if (std::dynamic_pointer_cast<OLComCountEvent>(record) || std::dynamic_pointer_cast<OLComCalculationEvent>(record)) {
      ekv_.push_back(record);
    } else if (std::dynamic_pointer_cast<OLANError>(record)) {
      errors_.push_back(record);
    }
  }
  tmpContainer_.clear();
}

void MetrovaInternal::saveAndCleanCache() {
  std::lock_guard lock(sqlLock_);
  loadCacheFromTempContainer();
  storeEvents();
  window_.save(true);
  pages_.attachToSession();
  emptyContainers();
  noteAppVersion();
}

void MetrovaInternal::emptyContainers() {
  terminates_.clear();
  events_.clear();
  errors_.clear();
  ekv_.clear();
}

nlohmann::json MetrovaInternal::eventAttribute(const OLComEvent& record) {
  nlohmann::json attribute = nlohmann::json::object();
  if (record.type == "gkv") return attribute;
  auto listed = track_list_.find(record.event_id);
  if (listed == track_list_.end() || *listed != 0) return attribute;
  *listed = 1;
  attribute["$st_fl"] = 1;
  olcommon::OLConfigureCache::setObject(track_list_, kFirstLaunchEventsKey);
  return attribute;
}

bool MetrovaInternal::hasJob() {
  const auto stored = [](const foundation::Result<std::int64_t>& rows) { return rows && rows.value() > 0; };
  const bool waiting = stored(OLComEvent::rowCountInTable()) || stored(OLANTerminate::rowCountInTable("")) ||
                       stored(OLANError::rowCountInTable()) || !terminates_.empty() || !events_.empty() ||
                       !ekv_.empty() || !tmpContainer_.empty();
  return waiting && !olcommon::OLConfigureCache::sharedInstance().appkey().value_or("").empty();
}

bool MetrovaInternal::additionalConditionFromDelegateWithReportPolicyType(std::int32_t policyType,
                                                                         const std::any& context) {
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  if (session.appBeKilling()) {
    logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug11");
    return false;
  }
  if (session.sessionStatus() == 0) return false;
  const bool job = hasJob();
  const auto* value = std::any_cast<nlohmann::json>(&context);
  if (policyType == kPolicyDefcon) return job || (value && value->is_object() && value->contains("OLComSBDefconLastPost"));
  if (policyType != kPolicyRealTime) return job;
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

std::string MetrovaInternal::sessionID() const {
  std::lock_guard lock(sessionIDMutex_);
  return sessionID_;
}

void MetrovaInternal::setSessionID(std::string id) {
  std::lock_guard lock(sessionIDMutex_);
  sessionID_ = std::move(id);
}

void MetrovaInternal::handOverSessionID(std::string id) {
  if (olcommon::OLWorkDispatch::isInWorkQueue()) {
    setSessionID(std::move(id));
    return;
  }
  olcommon::OLWorkDispatch::getWorkQueue()->async([weak = weak_from_this(), id = std::move(id)]() mutable {
    if (std::shared_ptr<MetrovaInternal> engine = weak.lock()) engine->setSessionID(std::move(id));
  });
}

}  // namespace olanalytics
