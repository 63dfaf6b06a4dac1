#pragma once

#include <cstdint>
#include <string>

#include "OLAnalytics/Models/OLComEvent.h"

namespace olanalytics {

// A session's end: its duration, the page views closed with it and the location fix. The session
// itself is a row of "__sd"; the class operations forward to the store for that table and keep the
// current session's page lists.
class OLANTerminate : public OLComEvent {
 public:
  // `type` "terminate", no page views.
  explicit OLANTerminate(double duration = 0);

  bool hasGPSInfo() const { return latitude != 0 && longitude != 0 && gps_time > 0; }
  nlohmann::json encodeWithCoder() const override;
  void initWithCoder(const nlohmann::json& archive) override;
  // "analytics_init_debug8".
  void outputOLLog() const override;

  // Appends the pages to the current session's stored list: manual pages (autoPage false) as
  // [name, duration, ts] arrays, automatic ones as {"page_name", "duration", "ts"}. Anything but an
  // array is ignored. Within a session the stored list only grows.
  [[nodiscard]] static foundation::Result<void> addPage(const nlohmann::json& pages, bool autoPage);

  [[nodiscard]] static foundation::Result<std::int64_t> rowCountInTable(const std::string& sid);
  // Keeps only the open row of `sid` (of the current session for an empty id).
  [[nodiscard]] static foundation::Result<void> clearDataInTable(const std::string& sid);
  [[nodiscard]] static foundation::Result<void> clearAllSdDataInTable();
  [[nodiscard]] static foundation::Result<void> clearDataInTableWithVersion(const std::string& version);
  [[nodiscard]] static foundation::Result<void> clearDataInTableWithVersion(const std::string& version,
                                                                            const std::string& sid);
  [[nodiscard]] static foundation::Result<void> insertSessionTable(const std::string& sid, const std::string& st);
  [[nodiscard]] static foundation::Result<void> insertSessionBeginTable(const std::string& sid, const std::string& st);
  [[nodiscard]] static foundation::Result<void> insertPageTable(const std::string& sid, const std::string& page);
  // Closes the session with its end time, the property sets (OLAAttribute.h) and the engine's run-time facts.
  [[nodiscard]] static foundation::Result<void> insertSessionEndTable(const std::string& sid, const std::string& et);
  [[nodiscard]] static foundation::Result<StoreRows> loadTable(const std::string& sid);
  [[nodiscard]] static foundation::Result<StoreRows> loadTableWithVersion(const std::string& version);
  [[nodiscard]] static foundation::Result<StoreRows> loadTableWithVersion(const std::string& version,
                                                                          const std::string& sid);

  double duration = 0;
  nlohmann::json pageViews = nlohmann::json::array();
  double latitude = 0;
  double longitude = 0;
  std::int64_t gps_time = 0;
};

}  // namespace olanalytics
