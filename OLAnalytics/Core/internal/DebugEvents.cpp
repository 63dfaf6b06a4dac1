/*
 * Turns one debug event into an envelope at once, without the store or the report policy. The
 * object's parts are checked first, then the time since the last checked event, and only then is
 * the entry packed like a stored event and given to the envelope builder. The time mark lives in
 * the shared debug event object, so the gap holds across calls and sessions.
 */
#include "OLAnalytics/Core/internal/DebugEvents.h"

#include <optional>
#include <string>

#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/OLComEvent/OLComCheckEvent.h"
#include "OLAnalytics/OLComEvent/OLComDebugEvent.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/package/OLBuildPayload.h"

namespace olanalytics::internal {
namespace {

constexpr const char* kDebugEnvelopeType = "v";

bool debugEventChecked(const nlohmann::json& eventId, const nlohmann::json& attributes) {
  if (!OLComCheckEvent::validEventID(eventId)) return false;
  // An empty object passes without the filter, so an event with no attributes is allowed;
  // everything else, also a value that is no object, is left to the filter.
  return (attributes.is_object() && attributes.empty()) || OLComCheckEvent::filterAttributes(attributes, "");
}

// Whether the gap since the debug event before has passed; the time is taken as the new mark.
bool gapPassed(std::uint64_t now) {
  // The mark moves even when the event is then dropped. With marks in ms, after 1000 an event at
  // 1500 is 500 later and dropped, and the next must wait until 2001, not 1501.
  OLComDebugEvent& debugEvents = OLComDebugEvent::sharedInstance();
  const std::uint64_t previous = debugEvents.ts();
  debugEvents.setTs(now);
  // The first test covers a clock set back: the unsigned subtraction would wrap there, and the
  // event passes.
  return now < previous || now - previous >= kDebugEventGap;
}

}  // namespace

void sendDebugEvent(const MetrovaInternal& engine, const nlohmann::json& object) {
  // The reads by key below throw on a value that is not an object, so it is turned away here.
  if (!object.is_object()) return;
  const nlohmann::json eventId = object.value("eventId", nlohmann::json());
  nlohmann::json attributes = object.value("attributes", nlohmann::json());
  if (attributes.is_null()) attributes = nlohmann::json::object();
  if (!debugEventChecked(eventId, attributes)) return;
  const std::uint64_t now = olcommon::OLHelper::UTCTimeIntervalMS();
  // The gap comes after the checks, because asking it moves the mark: a refused event must not
  // hold back a good one.
  if (!gapPassed(now)) return;

  nlohmann::json fields = {{"ts", now}, {"id", eventId}, {"ds", 0}};
  // Attributes are laid over the event's own fields, so one with the same key would replace it;
  // the check above has to keep reserved names out.
  fields.update(attributes);
  const StoreRow entry = {{"type", "ekv"}, {"context", jsonText(fields)}, {"sessionId", engine.sessionID()}};
  const nlohmann::json package =
      OLComPackage::packageWithErrors({}, {entry}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, {});
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if (!builder || !package.is_object() || !package.contains("content")) return;
  nlohmann::json header = package.value("header", nlohmann::json::object());
  nlohmann::json base;
  olcommon::OLBuildPayload::buildBaseheader(base);
  // The base header is applied last and wins wherever both headers have the same key.
  header.update(base);
  const nlohmann::json pathUrl = object.value("pathUrl", nlohmann::json());
  const std::optional<std::string> path = pathUrl.is_string() ? std::optional(pathUrl.get<std::string>()) : std::nullopt;
  const nlohmann::json result =
      builder->buildEnvelopeWithHeader(header, package["content"], path, kDebugEnvelopeType, olcommon::kLibraryVersion);
  if (olcommon::sdk_log_gate()) {
    olcommon::logKeyed(olcommon::kLogComponentAnalytics, olcommon::kLogFlagVerbose, "analytics_init_verbose1", result);
  }
}

}  // namespace olanalytics::internal
