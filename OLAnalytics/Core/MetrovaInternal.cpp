/*
 * Takes dispatcher events on the work queue, turns them into records held in memory, and moves
 * those records to the store. workEvent picks a handler by event type and payload. A single event
 * passes the window limit, gets its session id and attributes, and goes through addEvent into the
 * container arrayWithEventType picks. Ten waiting events trigger a store, and a commit request
 * follows once a session start has been handled. A session start first gathers what waited in the
 * temporary container; a session end closes pages and the session before it flushes memory, and
 * later steps rely on that order.
 */
#include "OLAnalytics/Core/MetrovaInternal.h"

#include "OLAnalytics/Components/MetrovaLocation.h"
#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/internal/DebugEvents.h"
#include "OLAnalytics/Core/internal/PropertyEvents.h"
#include "OLAnalytics/Models/OLANError.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/OLComFilter/OLComFilterManager.h"
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/dispatch/Queue.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;

constexpr const char* kAppVersionKey = "OLAppVersion";
constexpr const char* kSessionStartSubFolder = "sessionstart";
constexpr std::uint64_t kSessionStartEnvelopes = 100;
// Counts events_ and ekv_ together: seven plain and three keyed events already make a batch.
constexpr std::size_t kEventsPerStore = 10;
constexpr int kJobSession = internal::CommitConditions::kJobSession;
constexpr int kJobEvents = internal::CommitConditions::kJobEvents;

void noteAppVersion() { olcommon::OLConfigureCache::setObject(olcommon::OLHelper::appVersionString(), kAppVersionKey); }

// The cast drops the fraction, so 1234.9 becomes "1234"; std::to_string on the double itself would
// write decimals into the time columns.
std::string millisecondsText(double milliseconds) { return std::to_string(static_cast<std::int64_t>(milliseconds)); }

}  // namespace

MetrovaInternal::MetrovaInternal() : sessionID_(MetrovaApp::sessionId()) {
  OLUaDB::sharedInstance();
  std::optional<nlohmann::json> firstLaunch = olcommon::OLConfigureCache::objectWithKey(OLAAttribute::kFirstLaunchEventsKey);
  // track_list_ keeps its default empty object unless the cache holds a filled object, so a cached
  // value of another kind never replaces it.
  if (firstLaunch && firstLaunch->is_object() && !firstLaunch->empty()) track_list_ = *firstLaunch;
  olcommon::OLEnvelopeBuild::setEnvelopeSubFolder(kSessionStartSubFolder, kSessionStartEnvelopes);
}

MetrovaInternal::~MetrovaInternal() = default;

std::shared_ptr<MetrovaInternal> MetrovaInternal::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  // The engine is published in the layer as the last step, so if a step before it throws, the once
  // flag stays unset and the next caller builds a new engine. Nothing run inside this lambda may
  // call sharedInstance() again, since that would enter the same once flag recursively.
  std::call_once(layer.engineOnce, [&] {
    auto engine = std::make_shared<MetrovaInternal>();
    OLComReportPolicyManager::sharedInstance()->setDelegate(engine);
    engine->reachabilityObserver_ = engine->sessionStarts_.followReachability();
    OLComFilterManager::sharedInstance();
    layer.engine = std::move(engine);
  });
  return layer.engine;
}

bool MetrovaInternal::isFiterEventID(std::string_view eventId) { return OLComFilterManager::isFiterEventID(eventId); }

bool MetrovaInternal::isFiterPageName(std::string_view pageName) {
  return OLComFilterManager::isFiterPageName(pageName);
}

void MetrovaInternal::runInWorkQueue(const std::function<void()>& work) {
  // A synchronous wait on the queue from within the queue would wait for itself, hence the direct
  // call. Either way the work has finished on return, so callers may capture their locals by
  // reference.
  if (olcommon::OLWorkDispatch::isInWorkQueue()) {
    work();
  } else {
    olcommon::OLWorkDispatch::getWorkQueue()->sync(work);
  }
}

void MetrovaInternal::workEvent(const olcommon::OLDispatchEvent& event) {
  // While aEnabled() is true, events of every type stop here, session starts and ends included,
  // and leave only the warning.
  if (olcommon::OLConfigureCache::sharedInstance().aEnabled()) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn23");
    return;
  }
  const std::int32_t type = event.eEventType;
  // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches the
  // exact type only. A sender must wrap an EventRecord, not a pointer to a derived class, and a
  // duration as std::int64_t, not int; otherwise the case below ignores the event silently.
  const auto* record = std::any_cast<EventRecord>(&event.object);
  const auto counted = record ? std::dynamic_pointer_cast<OLComCountEvent>(*record) : nullptr;
  const auto* object = std::any_cast<nlohmann::json>(&event.object);
  // Relies on the property types having consecutive numbers; a type numbered between the two
  // bounds goes to the property handler and never reaches the switch.
  if (type >= kTypeRegisterSuperProperties && type <= kTypeClearPreProperties) {
    internal::handlePropertyEvent(type, event.object);
    return;
  }
  switch (type) {
    case kTypeSessionStart:
      if (object) sessionStarted(*object);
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
      // Attributes are set at the begin because the begun record is the one eventEnd or ekvEnd
      // adds later, without passing through recordArrived. The end record below only serves to
      // find its pair and gets no attributes.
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
      // Moving from 3 to 4 makes a repeated new-launch event do nothing until takeState puts 3
      // back.
      if (state_ != 3) return;
      state_ = 4;
      sessionStarts_.sessionStartForBegonia(nullptr, olcommon::OLHelper::appVersionString(), false, false);
      return;
    case kTypeSessionStartEnvelope:
      if (object) {
        beginPerformJob(kJobEvents);
        // A missing header is passed on as JSON null and a missing version as empty text.
        sessionStarts_.doMakeSessionStartEnvelopeForBegonia(object->value("header", nlohmann::json()),
                                                            object->value("version", std::string()),
                                                            internal::defconLevel(), false);
      }
      return;
    case kTypeProfileSignIn:
      if (object) profiles_.signIn(*object);
      return;
    case kTypeProfileSignOff:
      if (object) profiles_.signOff(*object);
      return;
    case kTypeDebugEvent:
      if (object) internal::sendDebugEvent(*this, *object);
      return;
    case kTypePageActionLog:
      if (const auto* page = std::any_cast<std::string>(&event.object)) crash_.pageActionLog(*page);
      return;
    default:
      logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn22", type);
  }
}

nlohmann::json MetrovaInternal::setupReportData(std::int64_t budget) {
  nlohmann::json body = report_.setupReportDataForBegonia(budget);
  if (body.is_object() && !body.empty()) internal::ReportBody::outputOLLog(body);
  return body;
}

std::optional<bool> MetrovaInternal::shoudleSetupReportDataWithContext(const std::any& context) {
  // A report that does not join gives a definite false, and the policy manager is then not asked
  // at all.
  if (!report_.joinsIdleEnvelope(context)) return false;
  return OLComReportPolicyManager::sharedInstance()->shoudleSetupReportDataWithContext(context);
}

void MetrovaInternal::removeCacheData(const nlohmann::json& result) {
  report_.removeCacheDataForBegonia(result, olcommon::OLHelper::appVersionString());
}

void MetrovaInternal::doMakeSessionStartEnvelopeForZero(const nlohmann::json& header, const std::string& version,
                                                        int defcon, bool isProFile) {
  sessionStarts_.doMakeSessionStartEnvelopeForZero(header, version, defcon, isProFile);
}

void MetrovaInternal::sessionStarted(const nlohmann::json& object) {
  takeState(object);
  const std::string current = olcommon::OLHelper::appVersionString();
  const bool versionChanged = versions_.sessionStarted(current);
  sessionStarts_.sessionStartForBegonia(nullptr, current, false, false);
  // Waiting records move without passing addEvent, so the move itself stores nothing. With twelve
  // moved, the next record added makes thirteen and all are stored together.
  loadCacheFromTempContainer();
  // The row is inserted under the id current now, and stopSession writes the end time under the id
  // current then; the id must not change between the two.
  const std::string sid = sessionID();
  internal::storeSucceeded(
      OLANTerminate::insertSessionTable(sid, millisecondsText(MetrovaSession::sharedInstance().lastLaunchTime())),
      internal::kStoreInsertFailed, OLUaDB::kSessionTable);
  // Nothing sets these back to false. marloSessionBegin_ lets addEvent ask for commits, so events
  // stored before the first session start request none.
  pellorSessionBegin_ = true;
  marloSessionBegin_ = true;
  // Only a changed version in the background skips the request; an unchanged version asks even in
  // the background.
  if (!versionChanged || !MetrovaSession::sharedInstance().appInBackGround()) beginPerformJob(kJobSession);
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info3", sid);
}

void MetrovaInternal::terminated(std::int64_t duration) {
  // Open automatic pages must close before stopSession attaches the pages to the session row. The
  // flush follows, and the commit is requested last, when the rows have been written.
  doPairCurAutoPage();
  stopSession(duration);
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info4", sessionID());
  noteAppVersion();
  saveAndCleanCache();
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info2");
  beginPerformJob(kJobSession);
}

void MetrovaInternal::recordArrived(std::int32_t type, const EventRecord& record) {
  // The limit is checked first because the check itself counts: a refused record uses up no
  // first-launch mark, and an admitted one is counted once.
  if (!checkEventLimit()) return;
  setEventSessionID(*record);
  record->values.update(eventAttribute(*record));
  addEvent(record, arrayWithEventType(type));
}

bool MetrovaInternal::checkEventLimit() { return window_.admit(); }

MetrovaInternal::Container* MetrovaInternal::arrayWithEventType(std::int32_t type) {
  const MetrovaSession& session = MetrovaSession::sharedInstance();
  // This test comes before the type, so in the background even an unknown type gets the temporary
  // container. Null is possible only while a session runs in the foreground, and addEvent then
  // drops the record.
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
  // Errors and records in the temporary container do not count here: nine events and five errors
  // still wait.
  if (events_.size() + ekv_.size() < kEventsPerStore) return;
  storeEvents();
  if (marloSessionBegin_) beginPerformJob(kJobEvents);
}

void MetrovaInternal::storeEvents() {
  Container records = events_;
  records.insert(records.end(), ekv_.begin(), ekv_.end());
  // Memory is emptied before the write, so a failed write does not put the batch back. Plain
  // events precede keyed ones, each group in arrival order.
  events_.clear();
  ekv_.clear();
  if (!records.empty()) {
    internal::storeSucceeded(OLComEvent::addEvent(records), internal::kStoreInsertFailed, OLUaDB::kEventTable);
  }
  window_.save(false);
}

void MetrovaInternal::eventEnd(const OLComCountEvent& record) {
  std::shared_ptr<OLComCountEvent> begun = timedEvents_.end(record, false);
  // The length is tested before the limit, so a pair of 7,200,000 ms is dropped without using up a
  // place in the window.
  if (begun && begun->du <= kLongestTimedEvent && checkEventLimit()) addEvent(begun, arrayWithEventType(kTypeEvent));
}

void MetrovaInternal::ekvEnd(const OLComCountEvent& record) {
  std::shared_ptr<OLComCountEvent> begun = timedEvents_.end(record, true);
  if (begun && begun->du <= kLongestTimedEvent && checkEventLimit()) {
    addEvent(begun, arrayWithEventType(kTypeKeyedEvent));
  }
}

void MetrovaInternal::stopSession(std::int64_t duration) {
  // The mutex is not recursive and saveAndCleanCache takes it too, so neither method may call the
  // other; terminated calls them one after the other.
  std::lock_guard lock(sqlLock_);
  auto record = std::make_shared<OLANTerminate>(static_cast<double>(duration));
  const std::string sid = sessionID();
  // The end comes from the start time and the given duration, not from the clock: a start at 1,000
  // ms and a duration of 5,000 give "6000".
  const std::string end = millisecondsText(MetrovaSession::sharedInstance().lastLaunchTime() + static_cast<double>(duration));
  internal::storeSucceeded(OLANTerminate::insertSessionEndTable(sid, end), internal::kStoreUpdateFailed,
                           OLUaDB::kSessionTable);
  record->session_id = sid;
  if (const std::optional<MetrovaLocation::Fix> fix = MetrovaLocation::takeFix()) {
    const auto ts = static_cast<std::int64_t>(fix->gps_time);
    const nlohmann::json location =
        nlohmann::json::array({{{"lat", fix->latitude}, {"lng", fix->longitude}, {"ts", ts}}});
    internal::storeSucceeded(OLUaDB::sharedInstance().insertLocationToSdTable(sid, internal::jsonText(location)),
                             internal::kStoreUpdateFailed, OLUaDB::kSessionTable);
    record->latitude = fix->latitude;
    record->longitude = fix->longitude;
    record->gps_time = ts;
  }
  pages_.attachToSession();
  // Pushed directly rather than through addEvent, so an application in the background does not
  // divert the session end to the temporary container.
  terminates_.push_back(record);
  record->outputOLLog();
  timedEvents_.clear();
  pages_.forgetClosedAutoPages();
}

void MetrovaInternal::loadCacheFromTempContainer() {
  for (const EventRecord& record : tmpContainer_) {
    // The event type is no longer known here, so the class decides: a plain count event also goes
    // to ekv_. storeEvents writes both containers in one batch, so it is stored all the same.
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
  // Must precede storeEvents, which reads only events_ and ekv_ and would otherwise miss the
  // waiting records.
  loadCacheFromTempContainer();
  storeEvents();
  window_.save(true);
  pages_.attachToSession();
  // The overload without arguments clears memory only; the one taking a result removes reported
  // rows.
  removeCacheData();
  noteAppVersion();
}

void MetrovaInternal::removeSessions() {
  terminates_.clear();
  internal::storeSucceeded(OLANTerminate::clearAllSdDataInTable(), internal::kStoreDeleteFailed, OLUaDB::kSessionTable);
}

void MetrovaInternal::removeInstanceMsgsFromDB() {
  internal::storeSucceeded(OLComEvent::clearDataInTable(""), internal::kStoreDeleteFailed, OLUaDB::kEventTable);
  internal::storeSucceeded(OLANError::clearDataInTable(""), internal::kStoreDeleteFailed, OLUaDB::kErrorTable);
}

nlohmann::json MetrovaInternal::eventAttribute(const OLComEvent& record) {
  // Records of this type return before the list is merged or looked up, so they neither get nor
  // use up a first-launch mark.
  if (record.type == "gkv") return nlohmann::json::object();
  OLAAttribute::megerImpintAndLocalForFirstLaunch();
  return OLAAttribute::firstLaunchMark(record.event_id);
}

std::string MetrovaInternal::sessionID() const {
  // Returns a copy made under the lock, so no reference to the guarded string leaves this method.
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
  // The weak pointer keeps a queued change from prolonging the engine's life; if the engine is
  // gone, the change is skipped. The lambda is mutable so that the captured id can be moved out.
  olcommon::OLWorkDispatch::getWorkQueue()->async([weak = weak_from_this(), id = std::move(id)]() mutable {
    if (std::shared_ptr<MetrovaInternal> engine = weak.lock()) engine->setSessionID(std::move(id));
  });
}

}  // namespace olanalytics
