/*
 * Matches the end of a timed event with its begin and returns the begin's record with the duration
 * filled in. Begins wait in two separate maps, and `keyed` picks the map as well as the text that
 * completes the pairing key.
 */
#include "OLAnalytics/Core/internal/TimedEvents.h"

#include "OLAnalytics/internal/AnalyticsLog.h"

namespace olanalytics::internal {
namespace {

// Id "play" with label "a" gives "playa"; begin and end must pass the same `keyed` to meet.
std::string pairingKey(const OLComCountEvent& record, bool keyed) {
  return record.event_id + (keyed ? record.key : record.label);
}

}  // namespace

void TimedEvents::begin(const std::shared_ptr<OLComCountEvent>& record, bool keyed) {
  if (!record) return;
  (keyed ? ekvBeginTimes_ : eventBeginTimes_)[pairingKey(*record, keyed)].push_back(record);
  logAnalytics(olcommon::kLogFlagDebug, keyed ? "analytics_init_debug16" : "analytics_init_debug15", record->event_id,
               keyed ? record->key : record->label);
}

std::shared_ptr<OLComCountEvent> TimedEvents::end(const OLComCountEvent& record, bool keyed) {
  if (record.event_id.empty() || (keyed && record.key.empty())) return nullptr;
  std::map<std::string, Stack>& stacks = keyed ? ekvBeginTimes_ : eventBeginTimes_;
  auto found = stacks.find(pairingKey(record, keyed));
  if (found == stacks.end() || found->second.empty()) return nullptr;
  // Moved out before pop_back() destroys the slot.
  std::shared_ptr<OLComCountEvent> begun = std::move(found->second.back());
  found->second.pop_back();
  // An emptied stack is erased with its key, so finished pairs leave nothing in the map.
  if (found->second.empty()) stacks.erase(found);
  begun->updateDuWithEndEvent(record);
  return begun;
}

void TimedEvents::clear() {
  eventBeginTimes_.clear();
  ekvBeginTimes_.clear();
}

}  // namespace olanalytics::internal
