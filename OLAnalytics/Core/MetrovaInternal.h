#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/internal/CommitConditions.h"
#include "OLAnalytics/Core/internal/CrashFacts.h"
#include "OLAnalytics/Core/internal/EventWindow.h"
#include "OLAnalytics/Core/internal/PageViews.h"
#include "OLAnalytics/Core/internal/Profiles.h"
#include "OLAnalytics/Core/internal/ReportBody.h"
#include "OLAnalytics/Core/internal/SessionStarts.h"
#include "OLAnalytics/Core/internal/TimedEvents.h"
#include "OLAnalytics/Core/internal/VersionReports.h"
#include "OLAnalytics/Models/OLComEvent.h"
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyDelegate.h"
#include "OLCommon/OLWorkDispatch.h"

namespace olanalytics {

// The analytics engine: the work component that every public analytics call, session change and
// page notice reaches as a dispatcher event (AnalyticsEventTypes.h). It keeps events, errors and
// session ends in memory, counts events against the window limit, pairs timed events and pages,
// and writes sessions, pages and events to "ua.db", the events ten at a time and at each session
// end. It asks the report policy for a commit after each store of events, at each session start
// and end, and answers the dispatcher with the report body (ReportBody.h); session starts travel
// in envelopes of their own (SessionStarts.h). A version change reports the old version's rows
// in one envelope of their own, and any version whose rows remain is reported again at the next
// session start. A profile change restarts the session (Profiles.h); property sets are kept by
// OLAAttribute; debug events go out at once (DebugEvents.h); an outside crash module gets the
// last pages and the profile, and may report a crash text (CrashFacts.h).
//
// Everything but the session id, the filter questions and the crash module's entry points runs on
// the dispatcher's work queue; the session id may be read from any thread.
class MetrovaInternal final : public olcommon::OLWorkComponent,
                              public OLComReportPolicyDelegate,
                              public std::enable_shared_from_this<MetrovaInternal> {
 public:
  using Container = std::vector<EventRecord>;
  static constexpr std::int32_t kLongestTimedEvent = 7199999;  // ms, just under two hours

  // The session id from MetrovaApp::sessionId, the first-launch list from "pellorFirstEvent", and
  // the "sessionstart" envelope subfolder (at most 100 files) registered.
  MetrovaInternal();
  ~MetrovaInternal() override;

  // Made once per library: the delegate of the report policies, the observer of reachability, and
  // the server's event lists loaded.
  static std::shared_ptr<MetrovaInternal> sharedInstance();
  // Whether the server's event lists filter the id (or page name) out (OLComFilterManager.h).
  static bool isFiterEventID(std::string_view eventId);
  static bool isFiterPageName(std::string_view pageName);
  // Entry points for an outside crash module; there is none in this app.
  static void installBreakpad() {}
  static void uninstallBreakpad() {}
  // The facts a crash text is recorded with (CrashFacts.h); null is ignored. Any thread.
  static void setErrorSupportInfo(const nlohmann::json& info) {
    if (!info.is_null()) sharedInstance()->crash_.setErrorSupportInfo(info);
  }
  // A crash text from the crash module (CrashFacts::crashText), run on the work queue and waited
  // for. Any thread.
  void error(const std::optional<std::string>& text) {
    if (text) runInWorkQueue([&] { crash_.crashText(*text); });
  }
  // Runs after a crash text was recorded. Any thread.
  void setCbBlock(std::function<void()> block) { crash_.setCallback(std::move(block)); }
  // Runs `work` on the work queue after what was queued before it, and waits; at once when the
  // caller is on the work queue.
  static void runInWorkQueue(const std::function<void()>& work);

  // The work component. A dropped or unknown event type logs a line.
  void workEvent(const olcommon::OLDispatchEvent& event) override;
  // The report body within `budget` bytes of JSON (ReportBody::setupReportDataForBegonia), logged.
  nlohmann::json setupReportData(std::int64_t budget) override;
  // Whether the report policy lets the engine join the core's idle envelope now; never the one
  // that follows an upload while reports wait for their next trigger (ReportBody).
  std::optional<bool> shoudleSetupReportDataWithContext(const std::any& context) override;
  // After an envelope of the body: the current version's rows go unless the build failed.
  void removeCacheData(const nlohmann::json& result) override;
  // The session starts before activation, kept in the upload cache (the core's type 6).
  void doMakeSessionStartEnvelopeForZero(const nlohmann::json& header, const std::string& version, int defcon,
                                         bool isProFile);

  // Asks the report policy for a commit; job 0 is a session's start or end, 1 a store of events.
  void beginPerformJob(int job) { commits_.beginPerformJob(job); }
  nlohmann::json ForceBuildReportData() { return report_.ForceBuildReportData(); }
  nlohmann::json ForceBuildReportDataWithVersion(const std::string& version) {
    return report_.ForceBuildReportDataWithVersion(version);
  }
  // A reachable network starts a session-start envelope (type 274).
  void olNetWorkReachabilityChangedFromOLCommon(std::int32_t status) {
    sessionStarts_.olNetWorkReachabilityChangedFromOLCommon(status);
  }

  // Counts one event against the window (EventWindow.h).
  bool checkEventLimit();
  // The container of a type (257 session ends, 258 events, 259 errors, 260 keyed events), or the
  // temporary one while no session runs or the application is in the background; null otherwise.
  Container* arrayWithEventType(std::int32_t type);
  // Appends the record and logs it; once events and keyed events hold ten, stores them together.
  void addEvent(const EventRecord& record, Container* container);
  void setEventSessionID(OLComEvent& record) const { record.session_id = sessionID(); }
  // Timed pairs, plain and keyed (TimedEvents.h). An end whose pair lasted at most 7,199,999 ms
  // and passes the limit becomes an event.
  void eventBegin(const std::shared_ptr<OLComCountEvent>& record) { timedEvents_.begin(record, false); }
  void ekvBegin(const std::shared_ptr<OLComCountEvent>& record) { timedEvents_.begin(record, true); }
  void eventEnd(const OLComCountEvent& record);
  void ekvEnd(const OLComCountEvent& record);
  // Closes the current session: its end time (its start plus `duration` ms) and run-time facts,
  // its pages, and a session-end record.
  void stopSession(std::int64_t duration);
  // Moves count, calculation and error records waiting in the temporary container to theirs.
  void loadCacheFromTempContainer();
  // Stores what memory holds (events, pages), then empties the containers and notes the version.
  void saveAndCleanCache();
  // Moves the temporary container, then stores events and keyed events together and empties both.
  void flushMemoryEventsIntoDB() {
    loadCacheFromTempContainer();
    storeEvents();
  }
  // Empties the containers of session ends, events, errors and keyed events.
  void removeCacheData() {
    terminates_.clear();
    removeInstanceMsgs();
  }
  // Session ends go from memory and from the store.
  void removeSessions();
  // Events, keyed events and errors go from memory; removeInstanceMsgsFromDB from the store.
  void removeInstanceMsgs() {
    ekv_.clear();
    events_.clear();
    errors_.clear();
  }
  void removeInstanceMsgsFromDB();
  void doPairCurAutoPage() { pages_.closeOpenAutoPages(); }
  // {"$st_fl": 1} the first time an event of the first-launch list is seen; else empty.
  nlohmann::json eventAttribute(const OLComEvent& record);
  // Whether anything waits to be reported (stored rows or memory), with an app key.
  bool hasJob() const { return commits_.hasJob(); }
  // The report policies' last condition for a commit (CommitConditions.h).
  bool additionalConditionFromDelegateWithReportPolicyType(std::int32_t policyType, const std::any& context) override {
    return commits_.additionalCondition(policyType, context);
  }

  std::string sessionID() const;
  void setSessionID(std::string id);
  // Sets the id on the work queue, after the work queued before: a session end sent earlier is
  // still written under the old id.
  void handOverSessionID(std::string id);
  std::int32_t state() const { return state_; }
  // The state from an object's "olState", when it holds an integer.
  void takeState(const nlohmann::json& object) {
    if (object.contains("olState") && object["olState"].is_number_integer()) state_ = object["olState"].get<std::int32_t>();
  }
  bool pellorSessionBegin() const { return pellorSessionBegin_; }
  bool marloSessionBegin() const { return marloSessionBegin_; }

  // Work queue only.
  const Container& terminates() const { return terminates_; }
  const Container& events() const { return events_; }
  const Container& errors() const { return errors_; }
  const Container& ekv() const { return ekv_; }
  const Container& tmpContainer() const { return tmpContainer_; }
  const internal::PageViews& pages() const { return pages_; }
  const internal::TimedEvents& timedEvents() const { return timedEvents_; }
  const nlohmann::json& track_list() const { return track_list_; }
  void setTrack_list(nlohmann::json list) { track_list_ = std::move(list); }
  const nlohmann::json& cPages() const { return crash_.cPages(); }
  nlohmann::json error_support_info() const { return crash_.errorSupportInfo(); }
  internal::ReportBody& report() { return report_; }
  internal::SessionStarts& sessionStarts() { return sessionStarts_; }

 private:
  void sessionStarted(const nlohmann::json& object);
  void terminated(std::int64_t duration);
  void recordArrived(std::int32_t type, const EventRecord& record);
  // Stores events and keyed events together and empties both.
  void storeEvents();

  std::mutex sqlLock_;  // held while a session stops and while memory is stored
  mutable std::mutex sessionIDMutex_;
  std::string sessionID_;  // guarded by sessionIDMutex_
  std::atomic<std::int32_t> state_ = 0;
  std::atomic<bool> pellorSessionBegin_ = false;
  std::atomic<bool> marloSessionBegin_ = false;

  Container terminates_;
  Container events_;
  Container errors_;
  Container ekv_;
  Container tmpContainer_;
  internal::EventWindow window_;
  internal::TimedEvents timedEvents_;
  internal::PageViews pages_;
  nlohmann::json track_list_ = nlohmann::json::object();
  internal::ReportBody report_{*this};
  internal::SessionStarts sessionStarts_{*this};
  internal::VersionReports versions_{*this};
  internal::CommitConditions commits_{*this};
  internal::Profiles profiles_{*this};
  internal::CrashFacts crash_{*this, errors_};
  std::shared_ptr<void> reachabilityObserver_;
};

}  // namespace olanalytics
