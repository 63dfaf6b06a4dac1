#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Models/OLComBaseEvent.h"

namespace olanalytics {

// An analytics event: what becomes one row of "__et" and, later, one entry of a report. Its
// class operations forward to the store for that table.
class OLComEvent : public OLComBaseEvent {
 public:
  // `session_id` is the engine's current session, `pn` the process name, `type` "ekv".
  OLComEvent();

  // {"id": event_id, event_id: label (with a label), the values, "ts", "pn", "ds"}.
  virtual nlohmann::json olComEventDic() const;

  // Stores the records in order, one transaction for all: each its dictionary as JSON text, with
  // its event id, type and session id. A record whose dictionary JSON cannot hold is left out.
  [[nodiscard]] static foundation::Result<void> addEvent(const std::vector<std::shared_ptr<OLComEvent>>& records);

  // The store's operations on "__et".
  [[nodiscard]] static foundation::Result<void> insertTable(const std::string& sid, const std::string& eventId,
                                                            const std::string& event, const std::string& type);
  [[nodiscard]] static foundation::Result<std::int64_t> rowCountInTable();
  [[nodiscard]] static foundation::Result<StoreRows> loadTable(const std::string& sid);
  [[nodiscard]] static foundation::Result<StoreRows> loadTableWithVersion(const std::string& version);
  [[nodiscard]] static foundation::Result<StoreRows> loadTableWithVersion(const std::string& version,
                                                                          const std::string& sid);
  [[nodiscard]] static foundation::Result<void> clearDataInTable(const std::string& sid);
  [[nodiscard]] static foundation::Result<void> clearDataInTableWithVersion(const std::string& version);
  [[nodiscard]] static foundation::Result<void> clearDataInTableWithVersion(const std::string& version,
                                                                            const std::string& sid);

  std::int32_t hws = 0;
  std::int32_t sws = 0;
  std::string session_id;
  std::string pn;
  std::string type = "ekv";
  nlohmann::json values = nlohmann::json::object();
  std::string label;
};

// How records travel in a dispatcher event's object.
using EventRecord = std::shared_ptr<OLComEvent>;

}  // namespace olanalytics
