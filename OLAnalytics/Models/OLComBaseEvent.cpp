/*
 * Stamps a record with the current time when it is made and carries that time through the archive,
 * so a decoded record can regain its original time.
 */
#include "OLAnalytics/Models/OLComBaseEvent.h"

#include "OLCommon/OLUtils.h"

namespace olanalytics {

OLComBaseEvent::OLComBaseEvent() : ts(static_cast<double>(olcommon::OLUtils::UTCIntervalMS())) {}

OLComBaseEvent::~OLComBaseEvent() = default;

nlohmann::json OLComBaseEvent::encodeWithCoder() const { return {{"self.ts", ts}}; }

void OLComBaseEvent::initWithCoder(const nlohmann::json& archive) {
  if (archive.contains("self.ts") && archive["self.ts"].is_number()) ts = archive["self.ts"].get<double>();
}

}  // namespace olanalytics
