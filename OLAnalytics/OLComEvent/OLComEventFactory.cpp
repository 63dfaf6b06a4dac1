/*
 * Copies an event's data into a record the caller owns, leaving optional fields alone when their
 * argument is empty. Game events are count events with a preset type, so they share countEvent's
 * path.
 */
#include "OLAnalytics/OLComEvent/OLComEventFactory.h"

namespace olanalytics {
namespace {

void mergeAttributes(OLComEvent& record, const nlohmann::json& attributes) {
  // Merging overwrites a value the record already holds under the same key.
  if (attributes.is_object() && !attributes.empty()) record.values.update(attributes);
}

}  // namespace

void OLComEventFactory::countEvent(OLComCountEvent& record, const std::string& eventId, const std::string& label,
                                   const nlohmann::json& attributes, std::int32_t durations,
                                   const std::string& primarykey) {
  record.du = durations;
  record.event_id = eventId;
  if (!label.empty()) record.label = label;
  mergeAttributes(record, attributes);
  if (!primarykey.empty()) record.key = primarykey;
}

void OLComEventFactory::gameEvent(OLComCountEvent& record, const std::string& eventId,
                                  const nlohmann::json& attributes, std::int32_t durations) {
  record.type = "gkv";
  // The empty label and key make countEvent skip both fields, and it does not touch the type set
  // above.
  countEvent(record, eventId, "", attributes, durations, "");
}

void OLComEventFactory::calculationEvent(OLComCalculationEvent& record, const std::string& eventId,
                                         const nlohmann::json& attributes, const std::string& counter) {
  record.ct = counter;
  record.event_id = eventId;
  mergeAttributes(record, attributes);
}

}  // namespace olanalytics
