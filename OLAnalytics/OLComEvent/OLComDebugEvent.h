#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace olanalytics {

// The sender of integration-test debug events, and the time of the last one that passed the
// engine's checks (DebugEvents.h).
class OLComDebugEvent {
 public:
  static OLComDebugEvent& sharedInstance();

  // Sends {"eventId", "attributes", "header", "pathUrl"}, each only when given (a non-empty text
  // or a non-empty dictionary), as dispatcher type 276; nothing when none is.
  void onDebugEvent(const std::string& eventId, const nlohmann::json& attributes, const nlohmann::json& header,
                    const std::string& pathUrl);

  std::uint64_t ts() const { return ts_; }
  void setTs(std::uint64_t ts) { ts_ = ts; }

 private:
  std::atomic<std::uint64_t> ts_ = 0;
};

}  // namespace olanalytics
