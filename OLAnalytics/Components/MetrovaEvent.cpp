/*
 * Turns the app's event and page calls into work items for the analytics engine. The event calls
 * pack their parts into one dictionary, and eventJobForBegonia checks it, builds the record its
 * flags ask for and sends that with a work type telling plain events, begins and ends apart. Page
 * calls skip this path and send a name or a small array directly, provided automatic page tracking
 * is off. Both kinds return nothing, so a caller isn't told when its call was dropped.
 */
#include "OLAnalytics/Components/MetrovaEvent.h"

#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/OLComEvent/OLComCheckEvent.h"
#include "OLAnalytics/OLComEvent/OLComEventFactory.h"
#include "OLAnalytics/OLComEvent/internal/AttributeRules.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;

// std::any keeps the exact type it is given, so the receiver must cast to that type: EventRecord
// for events, nlohmann::json for a page with a duration, std::string for a page begin or end.
// Changing what a caller passes means changing the cast too.
void sendWork(std::any object, std::int32_t type) {
  olcommon::OLWorkDispatch::sendEvent(std::move(object), type, MetrovaInternal::sharedInstance());
}

// The argument dictionary of an entry: each part only when it is given.
nlohmann::json eventArguments(const std::string& label, std::int32_t durations,
                              const nlohmann::json& attributes = nullptr, const std::string& primaryKey = "") {
  // Starts as an object, not null, so an entry without parts is still a dictionary that can be
  // added to.
  nlohmann::json arguments = nlohmann::json::object();
  if (attributes.is_object()) arguments["attributes"] = attributes;
  // A zero or negative duration is left out and read back as 0 by eventJobForBegonia; 1500
  // milliseconds gives {"du": 1500}.
  if (durations > 0) arguments["du"] = durations;
  if (!olcommon::OLUtils::isEmptyString(label)) arguments["label"] = label;
  if (!olcommon::OLUtils::isEmptyString(primaryKey)) arguments["primaryKey"] = primaryKey;
  return arguments;
}

std::string textArgument(const nlohmann::json& arguments, const char* key) {
  // The key is checked first because operator[] on a const object must not be used with a missing
  // key. A value that isn't a string reads as empty instead of throwing.
  return arguments.contains(key) && arguments[key].is_string() ? arguments[key].get<std::string>() : std::string();
}

// Manual page calls are for apps without automatic page tracking.
bool manualPagesAllowed() {
  // The refusal is logged here, so callers just return.
  if (!MetrovaApp::sharedInstance().autoPageEnabled()) return true;
  logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn27");
  return false;
}

}  // namespace

// The one way in for event calls. flags picks the kind of record and etype the kind of work,
// independently: a begin and an end both build a count record and differ only in etype.
void MetrovaEvent::eventJobForBegonia(const std::string& eventId, const nlohmann::json& arguments, int flags,
                                      std::int32_t etype, const std::string& type) {
  // An event made before the app key is set is dropped, not kept for later.
  if (!olcommon::OLConfigureCache::sharedInstance().appkey()) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn29");
    return;
  }
  if (!OLComCheckEvent::validEventID(eventId)) return;
  // event(eventId) passes null here, and value() throws on anything but an object, so other kinds
  // are replaced by an empty dictionary.
  const nlohmann::json given = arguments.is_object() ? arguments : nlohmann::json::object();
  const nlohmann::json attributes = given.value("attributes", nlohmann::json());
  const std::int32_t du = given.value("du", 0);
  // Missing or empty attributes skip the filter, so an event without them isn't refused for having
  // none. A refusal drops the whole event, not just the attributes.
  if (attributes.is_object() && !attributes.empty() && !OLComCheckEvent::filterAttributes(attributes, type)) return;
  EventRecord record;
  if (flags == kCalculationEvent) {
    auto calculation = std::make_shared<OLComCalculationEvent>();
    OLComEventFactory::calculationEvent(*calculation, eventId, attributes, textArgument(given, "count"));
    record = calculation;
  } else {
    auto counted = std::make_shared<OLComCountEvent>();
    // A game event takes only attributes and duration; a label or primary key in the dictionary
    // would be ignored. Flags other than the calculation and game values end up as a count event.
    if (flags == kGameEvent) {
      OLComEventFactory::gameEvent(*counted, eventId, attributes, du);
    } else {
      OLComEventFactory::countEvent(*counted, eventId, textArgument(given, "label"), attributes, du,
                                    textArgument(given, "primaryKey"));
    }
    record = counted;
  }
  sendWork(record, etype);
}

void MetrovaEvent::event(const std::string& eventId) { eventJobForBegonia(eventId, nullptr, kCountEvent, kTypeEvent); }

void MetrovaEvent::event(const std::string& eventId, const std::string& label) {
  // A refused label drops the event altogether; it isn't sent without its label.
  if (OLComCheckEvent::validLabel(label)) eventJobForBegonia(eventId, eventArguments(label, 0), kCountEvent, kTypeEvent);
}

void MetrovaEvent::event(const std::string& eventId, Durations durations) {
  eventJobForBegonia(eventId, eventArguments("", durations.milliseconds), kCountEvent, kTypeEvent);
}

void MetrovaEvent::event(const std::string& eventId, const std::string& label, Durations durations) {
  if (!OLComCheckEvent::validLabel(label)) return;
  eventJobForBegonia(eventId, eventArguments(label, durations.milliseconds), kCountEvent, kTypeEvent);
}

void MetrovaEvent::event(const std::string& eventId, const nlohmann::json& attributes) {
  eventJobForBegonia(eventId, eventArguments("", 0, attributes), kCountEvent, kTypeEvent);
}

void MetrovaEvent::event(const std::string& eventId, const nlohmann::json& attributes, Durations durations) {
  eventJobForBegonia(eventId, eventArguments("", durations.milliseconds, attributes), kCountEvent, kTypeEvent);
}

void MetrovaEvent::gameEvent(const std::string& eventId, const nlohmann::json& attributes) {
  eventJobForBegonia(eventId, eventArguments("", 0, attributes), kGameEvent, kTypeEvent);
}

void MetrovaEvent::gameEvent(const std::string& eventId, const nlohmann::json& attributes, Durations durations) {
  eventJobForBegonia(eventId, eventArguments("", durations.milliseconds, attributes), kGameEvent, kTypeEvent);
}

void MetrovaEvent::eventCalculation(const std::string& eventId, const nlohmann::json& attributes, std::int32_t count) {
  nlohmann::json arguments = eventArguments("", 0, attributes);
  // The count travels as text because textArgument reads only strings: 3 is stored as "3", while a
  // plain number would come back empty.
  arguments["count"] = std::to_string(count);
  eventJobForBegonia(eventId, arguments, kCalculationEvent, kTypeEvent);
}

void MetrovaEvent::beginEvent(const std::string& eventId) { beginEvent(eventId, std::string()); }

void MetrovaEvent::beginEvent(const std::string& eventId, const std::string& label) {
  if (OLComCheckEvent::validLabel(label)) eventJobForBegonia(eventId, eventArguments(label, 0), kCountEvent, kTypeEventBegin);
}

// The empty label adds no entry, so the arguments are an empty dictionary.
void MetrovaEvent::endEvent(const std::string& eventId) { endEvent(eventId, std::string()); }

void MetrovaEvent::endEvent(const std::string& eventId, const std::string& label) {
  eventJobForBegonia(eventId, eventArguments(label, 0), kCountEvent, kTypeEventEnd);
}

void MetrovaEvent::beginEvent(const std::string& eventId, const std::string& primarykey,
                              const nlohmann::json& attributes) {
  // Keyed begins have their own work type, and the key goes in as "primaryKey", not as a label. An
  // empty key adds no entry and reaches the record as an empty string.
  eventJobForBegonia(eventId, eventArguments("", 0, attributes, primarykey), kCountEvent, kTypeKeyedEventBegin);
}

void MetrovaEvent::endEvent(const std::string& eventId, PrimaryKey primarykey) {
  // The PrimaryKey type tells this overload from the one with a label, since both would otherwise
  // take two strings.
  eventJobForBegonia(eventId, eventArguments("", 0, nullptr, primarykey.value), kCountEvent, kTypeKeyedEventEnd);
}

void MetrovaEvent::logPageView(const std::string& pageName, std::int32_t seconds) {
  if (!manualPagesAllowed()) return;
  // A page needs a name and at least one second; anything else is logged and not sent.
  if (olcommon::OLUtils::isEmptyString(pageName) || seconds <= 0) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error51");
    return;
  }
  // The order is name, milliseconds, time of the call. Multiplying by 1000.0 works in floating
  // point: 5 seconds give 5000.0, and 3,000,000 seconds give 3,000,000,000, which would overflow a
  // 32-bit integer.
  sendWork(nlohmann::json::array({pageName, seconds * 1000.0, olcommon::OLUtils::UTCIntervalMS()}), kTypePageWithDuration);
}

void MetrovaEvent::beginLogPageView(const std::string& pageName) {
  if (!manualPagesAllowed()) return;
  if (olcommon::OLUtils::isEmptyString(pageName)) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error52");
    return;
  }
  sendWork(pageName, kTypePageBegin);
}

void MetrovaEvent::endLogPageView(const std::string& pageName) {
  if (manualPagesAllowed()) sendWork(pageName, kTypePageEnd);
}

bool MetrovaEvent::validEventID(const std::string& eventId) {
  // An empty id is turned down first, so the shared check isn't asked about it.
  return !olcommon::OLUtils::isEmptyString(eventId) && OLComCheckEvent::validEventID(eventId);
}

std::optional<nlohmann::json> MetrovaEvent::filterAttributes(const nlohmann::json& attributes,
                                                             const std::string& type) {
  static constexpr std::string_view kReserved[] = {"id",    "ts",    "du",    "pellor_st", "hws",  "pn",   "sws",
                                                   "_$!ts", "_$!id", "_$!du", "_$!c",      "_$sp", "_$!sp", "$st_fl"};
  // The result is returned as it comes, so an empty optional means that acceptedAttributes gave no
  // dictionary; callers must test it before use.
  return internal::acceptedAttributes(attributes, type, {kReserved, true});
}

}  // namespace olanalytics
