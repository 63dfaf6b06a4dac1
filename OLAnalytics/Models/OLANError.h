/*
 * Declares the error record, which exists both as an object and as a stored row. The virtual
 * methods work on one instance and extend the event's archive and log line, while the static ones
 * need no instance and return the store's Result. The static names repeat those of OLComEvent and
 * hide them, so the class named in a call picks the table.
 */
#pragma once

#include <string>

#include "OLAnalytics/Models/OLComEvent.h"

namespace olanalytics {

// An error record: its text, stored in "__er". The class operations forward to the store for
// that table.
class OLANError : public OLComEvent {
 public:
  // `type` "error".
  OLANError();

  nlohmann::json encodeWithCoder() const override;
  void initWithCoder(const nlohmann::json& archive) override;
  // "analytics_init_debug6".
  void outputOLLog() const override;

  [[nodiscard]] static foundation::Result<void> insertTable(const std::string& sid, const std::string& context);
  [[nodiscard]] static foundation::Result<std::int64_t> rowCountInTable();
  [[nodiscard]] static foundation::Result<StoreRows> loadTable(const std::string& sid);
  [[nodiscard]] static foundation::Result<StoreRows> loadTableWithVersion(const std::string& version);
  [[nodiscard]] static foundation::Result<StoreRows> loadTableWithVersion(const std::string& version,
                                                                          const std::string& sid);
  [[nodiscard]] static foundation::Result<void> clearDataInTable(const std::string& sid);
  [[nodiscard]] static foundation::Result<void> clearDataInTableWithVersion(const std::string& version);
  [[nodiscard]] static foundation::Result<void> clearDataInTableWithVersion(const std::string& version,
                                                                            const std::string& sid);

  // OLComEvent::olComEventDic does not write this text; encodeWithCoder does.
  std::string context;
};

}  // namespace olanalytics
