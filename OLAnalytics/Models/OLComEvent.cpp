/*
 * Builds the JSON dictionary of an event and brings it to the store. A record takes the engine's
 * session id and the process name when it is constructed, and its other fields are filled later.
 * addEvent then calls the virtual olComEventDic on each record, so the extra fields of subclasses
 * are stored too, and passes all rows on in one call.
 */
#include "OLAnalytics/Models/OLComEvent.h"

#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Models/JsonNumber.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics {

OLComEvent::OLComEvent()
    : session_id(MetrovaInternal::sharedInstance()->sessionID()), pn(olcommon::OLUtils::processName()) {}

nlohmann::json OLComEvent::olComEventDic() const {
  nlohmann::json dictionary = {{"id", event_id}};
  if (!label.empty()) dictionary[event_id] = label;
  // Later writes win: a value may replace "id" or the label, but "ts", "pn" and "ds" are set
  // afterwards and override values of those names.
  if (values.is_object()) dictionary.update(values);
  dictionary["ts"] = jsonNumber(ts);
  dictionary["pn"] = pn;
  // Joins two numbers in one: sws times 65536 plus the low 16 bits of hws read as signed. sws 1
  // and hws -1 give 65536 - 1 = 65535. Widening sws first keeps the product from overflowing 32
  // bits.
  dictionary["ds"] = static_cast<std::int64_t>(sws) * 65536 + static_cast<std::int16_t>(hws);
  return dictionary;
}

foundation::Result<void> OLComEvent::addEvent(const std::vector<std::shared_ptr<OLComEvent>>& records) {
  std::vector<EventRow> rows;
  rows.reserve(records.size());
  for (const std::shared_ptr<OLComEvent>& record : records) {
    if (!record) continue;
    std::optional<std::string> event = olcommon::OLUtils::JSONFragment(record->olComEventDic());
    // A record that cannot be written is logged and skipped, so the others are still stored and
    // the call can succeed.
    if (!event) {
      olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError,
                           "The event %@ is not stored: it cannot be written as JSON.", record->event_id);
      continue;
    }
    // The session id comes from the record and not from the engine, so an event stays with the
    // session it was made in even when it is stored later.
    rows.push_back({record->session_id, record->event_id, std::move(*event), record->type});
  }
  return OLUaDB::sharedInstance().insertEventsToEtTable(rows);
}

foundation::Result<void> OLComEvent::insertTable(const std::string& sid, const std::string& eventId,
                                                 const std::string& event, const std::string& type) {
  return OLUaDB::sharedInstance().insertEventToErTable(sid, eventId, event, type);
}

foundation::Result<std::int64_t> OLComEvent::rowCountInTable() {
  return OLUaDB::sharedInstance().rowCountInTable(OLUaDB::kEventTable);
}

foundation::Result<StoreRows> OLComEvent::loadTable(const std::string& sid) {
  return OLUaDB::sharedInstance().loadEtTable(sid);
}

foundation::Result<StoreRows> OLComEvent::loadTableWithVersion(const std::string& version) {
  return OLUaDB::sharedInstance().loadEtTableWithVersion(version);
}

foundation::Result<StoreRows> OLComEvent::loadTableWithVersion(const std::string& version, const std::string& sid) {
  return OLUaDB::sharedInstance().loadEtTableWithVersion(version, sid);
}

foundation::Result<void> OLComEvent::clearDataInTable(const std::string& sid) {
  return OLUaDB::sharedInstance().clearDataInTable(OLUaDB::kEventTable, sid);
}

foundation::Result<void> OLComEvent::clearDataInTableWithVersion(const std::string& version) {
  return OLUaDB::sharedInstance().clearDataInTableWithVersion(OLUaDB::kEventTable, version);
}

foundation::Result<void> OLComEvent::clearDataInTableWithVersion(const std::string& version, const std::string& sid) {
  return OLUaDB::sharedInstance().clearDataInTableWithVersion(OLUaDB::kEventTable, version, sid);
}

}  // namespace olanalytics
