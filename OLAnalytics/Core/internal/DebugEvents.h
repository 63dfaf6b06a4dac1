#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// At least this long after the one before it a debug event is built; a sooner one is dropped.
inline constexpr std::uint64_t kDebugEventGap = 501;  // ms

// Type 276, an integration-test event sent at once in an envelope of its own: {"eventId",
// "attributes", "pathUrl"} ("header" is not used). The id and attributes pass the event checks
// (OLComCheckEvent.h); then the event, as one "ekv" entry of the engine's session, goes in an
// envelope of type "v" (version "7.2.5") to "pathUrl", its header the report's completed by the
// device's base header. Each checked event restarts the gap. Work queue.
void sendDebugEvent(const MetrovaInternal& engine, const nlohmann::json& object);

}  // namespace olanalytics::internal
