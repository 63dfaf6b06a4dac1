#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OLAnalytics/Models/OLComCountEvent.h"

namespace olanalytics::internal {

// Begun timed events waiting for their ends, by pairing key: the event id followed by the label
// (plain pairs) or by the primary key (keyed pairs). The newest begin of a key is ended first.
// Work queue only.
class TimedEvents {
 public:
  using Stack = std::vector<std::shared_ptr<OLComCountEvent>>;  // newest last

  // Keeps the begin; debug line "analytics_init_debug15" (plain) or "analytics_init_debug16".
  void begin(const std::shared_ptr<OLComCountEvent>& record, bool keyed);
  // The newest begin of the end's pair, taken off its stack and timed to the end; nothing for an
  // end without an id (keyed: or key), or without a begin.
  std::shared_ptr<OLComCountEvent> end(const OLComCountEvent& record, bool keyed);
  // Forgets every begin.
  void clear();

  const std::map<std::string, Stack>& eventBeginTimes() const { return eventBeginTimes_; }
  const std::map<std::string, Stack>& ekvBeginTimes() const { return ekvBeginTimes_; }

 private:
  std::map<std::string, Stack> eventBeginTimes_;
  std::map<std::string, Stack> ekvBeginTimes_;
};

}  // namespace olanalytics::internal
