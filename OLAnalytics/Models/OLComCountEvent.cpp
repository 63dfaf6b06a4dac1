/*
 * Adds a duration or a counter text to an event's dictionary and debug line. The duration is
 * worked out on the begin record from its own ts, against an end event or the clock, and must be
 * set before olComEventDic is called if it is to appear there.
 */
#include "OLAnalytics/Models/OLComCountEvent.h"

#include "OLAnalytics/Models/RecordLog.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics {

nlohmann::json OLComCountEvent::olComEventDic() const {
  nlohmann::json dictionary = OLComEvent::olComEventDic();
  if (du > 0) dictionary["du"] = du;
  return dictionary;
}

void OLComCountEvent::outputOLLog() const {
  if (!internal::recordLogWanted() || (type != "ekv" && type != "gkv")) return;
  std::string text = "session_id=" + session_id + ", id=" + event_id;
  if (du > 0) text += ", duration=" + std::to_string(du);
  if (!key.empty()) text += ",key=" + key;
  if (!values.empty()) text += ",values=" + internal::jsonText(values);
  internal::writeRecordLog(type == "ekv" ? "analytics_init_debug9" : "analytics_init_debug10", text);
}

void OLComCountEvent::updateDu() {
  // The 32-bit result has room for 2147483647 ms, about 24.8 days. A negative one is left out of
  // the dictionary.
  du = static_cast<std::int32_t>(static_cast<double>(olcommon::OLUtils::UTCIntervalMS()) - ts);
}

void OLComCountEvent::updateDuWithEndEvent(const OLComEvent& end) {
  // The cast gives null for another kind of record, such as an OLANError, and the clock is used
  // instead. With ts 1000 here and 3000 in the end, du is 2000.
  const auto* counted = dynamic_cast<const OLComCountEvent*>(&end);
  if (counted && counted->ts > 0) {
    du = static_cast<std::int32_t>(counted->ts - ts);
  } else {
    updateDu();
  }
}

nlohmann::json OLComCalculationEvent::olComEventDic() const {
  nlohmann::json dictionary = OLComEvent::olComEventDic();
  if (!ct.empty()) dictionary["__ct__"] = ct;
  return dictionary;
}

void OLComCalculationEvent::outputOLLog() const {
  if (!internal::recordLogWanted()) return;
  std::string text = "session_id=" + session_id + ", event=" + event_id;
  if (!label.empty()) text += ", label=" + label;
  if (!ct.empty()) text += ", ct=" + ct;
  if (!values.empty()) text += ",values=" + internal::jsonText(values);
  internal::writeRecordLog("analytics_init_debug7", text);
}

}  // namespace olanalytics
