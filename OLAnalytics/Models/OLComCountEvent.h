#pragma once

#include <cstdint>
#include <string>

#include "OLAnalytics/Models/OLComEvent.h"

namespace olanalytics {

// An event with a duration: a plain event, a game event ("gkv") or one half of a timed pair. `key`
// pairs a keyed begin with its end and is not stored.
class OLComCountEvent : public OLComEvent {
 public:
  // Adds "du" while it is positive.
  nlohmann::json olComEventDic() const override;
  // "analytics_init_debug9" for "ekv", "analytics_init_debug10" for "gkv".
  void outputOLLog() const override;

  // du = now - ts.
  void updateDu();
  // du = end.ts - ts for a count event with a time; else updateDu.
  void updateDuWithEndEvent(const OLComEvent& end);

  std::int32_t du = 0;
  std::string key;
};

// An event with a counter: "__ct__" while the count text is not empty.
class OLComCalculationEvent : public OLComEvent {
 public:
  nlohmann::json olComEventDic() const override;
  // "analytics_init_debug7".
  void outputOLLog() const override;

  std::string ct;
};

}  // namespace olanalytics
