#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/internal/EventWindow.h"
#include "OLAnalytics/Core/internal/PageViews.h"
#include "OLAnalytics/Core/internal/TimedEvents.h"
#include "OLAnalytics/Models/OLComEvent.h"
#include "OLCommon/OLWorkDispatch.h"

namespace olanalytics {

// The analytics engine: the work component that every public analytics call, session change and
// page notice reaches as a dispatcher event (AnalyticsEventTypes.h). It keeps events, errors and
// session ends in memory, counts events against the window limit, pairs timed events and pages,
// and writes sessions, pages and events to "ua.db", the events ten at a time and at each session
// end.
//
// Everything but the session id runs on the dispatcher's work queue; the session id may be read
// from any thread.
class MetrovaInternal final : public olcommon::OLWorkComponent,
                              public std::enable_shared_from_this<MetrovaInternal> {
 public:
  using Container = std::vector<EventRecord>;
  static constexpr std::int32_t kLongestTimedEvent = 7199999;  // ms, just under two hours

  // The session id from MetrovaApp::sessionId, the first-launch list from "pellorFirstEvent", and
  // the "sessionstart" envelope subfolder (at most 100 files) registered.
  MetrovaInternal();
  ~MetrovaInternal() override;

  static std::shared_ptr<MetrovaInternal> sharedInstance();
  // Entry points for an outside crash module; there is none in this app.
  static void installBreakpad() {}
  static void uninstallBreakpad() {}
  // Runs `work` on the work queue after what was queued before it, and waits; at once when the
  // caller is on the work queue.
  static void runInWorkQueue(const std::function<void()>& work);

  // The work component. A dropped or unknown event type logs a line.
  void workEvent(const olcommon::OLDispatchEvent& event) override;
  // The report body is built by the reporting side, which this engine does not have yet: nothing.
  nlohmann::json setupReportData(std::int64_t budget) override;
  // Nothing was reported, so nothing is removed.
  void removeCacheData(const nlohmann::json& result) override;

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
  void eventBegin(const std::shared_ptr<OLComCountEvent>& record);
  void ekvBegin(const std::shared_ptr<OLComCountEvent>& record);
  void eventEnd(const OLComCountEvent& record);
  void ekvEnd(const OLComCountEvent& record);
  // Closes the current session: its end time (its start plus `duration` ms) and run-time facts,
  // its pages, and a session-end record.
  void stopSession(std::int64_t duration);
  // Moves count, calculation and error records waiting in the temporary container to theirs.
  void loadCacheFromTempContainer();
  // Stores what memory holds (events, pages), then empties the containers and notes the version.
  void saveAndCleanCache();
  void doPairCurAutoPage() { pages_.closeOpenAutoPages(); }
  // {"$st_fl": 1} the first time an event of the first-launch list is seen; else empty.
  nlohmann::json eventAttribute(const OLComEvent& record);
  // Whether anything waits to be reported (stored rows or memory), with an app key.
  bool hasJob();
  // The report policies' last condition for a commit.
  bool additionalConditionFromDelegateWithReportPolicyType(std::int32_t policyType, const std::any& context);

  std::string sessionID() const;
  void setSessionID(std::string id);
  // Sets the id on the work queue, after the work queued before: a session end sent earlier is
  // still written under the old id.
  void handOverSessionID(std::string id);
  std::int32_t state() const { return state_; }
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

 private:
  void sessionStarted(const nlohmann::json& object);
  void terminated(std::int64_t duration);
  void recordArrived(std::int32_t type, const EventRecord& record);
  // Stores events and keyed events together and empties both.
  void storeEvents();
  void emptyContainers();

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
};

}  // namespace olanalytics
