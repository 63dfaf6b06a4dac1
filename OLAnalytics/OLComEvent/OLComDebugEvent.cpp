/*
 * Packs the given parts of a debug event into one JSON object and hands it to the work dispatcher,
 * together with the shared MetrovaInternal instance. An event with no parts never reaches the
 * dispatcher.
 */
#include "OLAnalytics/OLComEvent/OLComDebugEvent.h"

#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLCommon/OLWorkDispatch.h"

namespace olanalytics {

OLComDebugEvent& OLComDebugEvent::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  // The once flag lives in the same layer as the pointer, so threads racing on the first call
  // still create one instance, and the returned reference depends on the layer keeping it.
  std::call_once(layer.debugEventOnce, [&] { layer.debugEvent = std::make_shared<OLComDebugEvent>(); });
  return *layer.debugEvent;
}

void OLComDebugEvent::onDebugEvent(const std::string& eventId, const nlohmann::json& attributes,
                                   const nlohmann::json& header, const std::string& pathUrl) {
  nlohmann::json event = nlohmann::json::object();
  if (!eventId.empty()) event["eventId"] = eventId;
  if (attributes.is_object() && !attributes.empty()) event["attributes"] = attributes;
  if (header.is_object() && !header.empty()) event["header"] = header;
  if (!pathUrl.empty()) event["pathUrl"] = pathUrl;
  if (event.empty()) return;
  olcommon::OLWorkDispatch::sendEvent(event, kTypeDebugEvent, MetrovaInternal::sharedInstance());
}

}  // namespace olanalytics
