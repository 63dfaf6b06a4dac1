#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Models/OLComCountEvent.h"

namespace olanalytics {

// Fills records the caller made: plain, game and counted events.
class OLComEventFactory {
 public:
  OLComEventFactory() = delete;

  // The duration, the id, a non-empty label and primary key, and the attributes merged into the
  // values.
  static void countEvent(OLComCountEvent& record, const std::string& eventId, const std::string& label,
                         const nlohmann::json& attributes, std::int32_t durations, const std::string& primarykey);
  // A count event of type "gkv", without label or key.
  static void gameEvent(OLComCountEvent& record, const std::string& eventId, const nlohmann::json& attributes,
                        std::int32_t durations);
  static void calculationEvent(OLComCalculationEvent& record, const std::string& eventId,
                               const nlohmann::json& attributes, const std::string& counter);
};

}  // namespace olanalytics
