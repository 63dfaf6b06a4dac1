/*
 * Decides whether an event's id, label and attribute set may be used, logging what breaks a rule.
 * The attribute check runs in layers: filterAttributes supplies the reserved names,
 * acceptedAttributes walks the entries and builds a copy, and validAttributeValue judges one value
 * at a time. filterAttributes throws that copy away and reports only whether there was one. No
 * state is kept between calls, and a set is refused as a whole at its first failing entry.
 */
#include "OLAnalytics/OLComEvent/OLComCheckEvent.h"

#include <algorithm>
#include <string_view>

#include "OLAnalytics/OLComEvent/internal/AttributeRules.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;
using olcommon::kLogFlagError;
using olcommon::kLogFlagWarning;

constexpr const char* kLinkAttribute = "_$!link";

// One value of an attribute; the first failure logs and answers false. A value of another kind
// than text, number or array refuses the set, unless `copyUnsupportedValues`: then it is only logged.
bool validAttributeValue(const std::string& key, const nlohmann::json& value, bool copyUnsupportedValues) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // An empty text is worth a warning but not a refusal: its size of 0 passes the next test.
    if (text.empty()) logAnalytics(kLogFlagWarning, "analytics_init_warn7");
    // The limit counts bytes, not characters: 85 characters of three bytes each make 255 and pass,
    // while 86 make 258 and fail.
    if (text.size() <= kMaxAttributeValueBytes) return true;
    logAnalytics(kLogFlagError, "analytics_init_error61", text, kMaxAttributeValueBytes);
    return false;
  }
  if (value.is_number() || value.is_boolean()) return true;
  if (!value.is_array()) {
    logAnalytics(kLogFlagError, "analytics_init_error61", key, kMaxArrayValues, kMaxArrayValues);
    // When the caller asked to keep such values, answering true lets acceptedAttributes copy this
    // one unchanged, whatever it contains.
    return copyUnsupportedValues;
  }
  // Exactly 10 elements pass and 11 are refused. An empty array passes as well, because the loop
  // below has nothing to object to.
  if (value.size() > kMaxArrayValues) {
    logAnalytics(kLogFlagError, "analytics_init_error64", key, kMaxArrayValues);
    return false;
  }
  for (const nlohmann::json& element : value) {
    // Arrays cannot nest: an element that is itself an array, an object or null refuses the set,
    // even when copyUnsupportedValues is on.
    if (!element.is_string() && !element.is_number() && !element.is_boolean()) {
      logAnalytics(kLogFlagError, "analytics_init_error62");
      return false;
    }
    if (element.is_string() && element.get_ref<const std::string&>().size() > kMaxAttributeValueBytes) {
      logAnalytics(kLogFlagError, "analytics_init_error63", kMaxAttributeValueBytes);
      return false;
    }
  }
  return true;
}

}  // namespace

bool OLComCheckEvent::validEventID(const nlohmann::json& eventId) {
  // get<std::string>() throws on a value that is not a string, so any other kind becomes an empty
  // id for the log line.
  const std::string id = eventId.is_string() ? eventId.get<std::string>() : std::string();
  if (olcommon::OLUtils::isEmptyString(eventId)) {
    logAnalytics(kLogFlagWarning, "analytics_init_error71", id, kMaxEventIdBytes);
    return false;
  }
  if (id == kDeepLinkEventId) {
    logAnalytics(kLogFlagError, "analytics_init_error17", kDeepLinkEventId);
    return false;
  }
  if (id.size() > kMaxEventIdBytes) {
    logAnalytics(kLogFlagError, "analytics_init_error40", id, kMaxEventIdBytes);
    return false;
  }
  return true;
}

bool OLComCheckEvent::filterAttributes(const nlohmann::json& attributes, const std::string& type) {
  static constexpr std::string_view kReserved[] = {"id", "ts", "du", "__ct__", "pn", "ds", "_$sp", "$st_fl"};
  return internal::acceptedAttributes(attributes, type, {kReserved, false}).has_value();
}

namespace internal {

std::optional<nlohmann::json> acceptedAttributes(const nlohmann::json& attributes, const std::string& type,
                                                 const AttributeRules& rules) {
  if (!attributes.is_object() || attributes.empty()) return std::nullopt;
  // Checked before the walk, so an oversized set is refused without looking at its entries: 100
  // pass, 101 do not.
  if (attributes.size() > kMaxAttributes) {
    logAnalytics(kLogFlagError, "analytics_init_error65", kMaxArrayValues);
    return std::nullopt;
  }
  const auto reserved = [&](const std::string& key) {
    if (std::find(rules.reservedKeys.begin(), rules.reservedKeys.end(), key) != rules.reservedKeys.end()) return true;
    return key == kLinkAttribute && type != kDeepLinkAttributeType;
  };
  nlohmann::json accepted = nlohmann::json::object();
  for (const auto& [key, value] : attributes.items()) {
    if (reserved(key)) {
      logAnalytics(kLogFlagError, "analytics_init_error37", key);
      return std::nullopt;
    }
    // Null has to be caught before validAttributeValue, which would treat it as an unsupported
    // kind and let it through when copyUnsupportedValues is set.
    if (value.is_null()) {
      logAnalytics(kLogFlagError, "analytics_init_error60");
      return std::nullopt;
    }
    if (key.empty()) logAnalytics(kLogFlagError, "analytics_init_error59", key, kMaxAttributeKeyBytes);
    if (key.size() > kMaxAttributeKeyBytes) {
      logAnalytics(kLogFlagError, "analytics_init_error59", key, kMaxAttributeKeyBytes);
      return std::nullopt;
    }
    if (!validAttributeValue(key, value, rules.copyUnsupportedValues)) return std::nullopt;
    // Values go into a new object, so the caller's set stays untouched and a later failure simply
    // drops what was collected so far.
    accepted[key] = value;
  }
  return accepted;
}

}  // namespace internal

bool OLComCheckEvent::validLabel(const std::string& label) {
  if (label.size() <= kMaxLabelBytes) return true;
  logAnalytics(kLogFlagError, "analytics_init_error72", label, kMaxLabelBytes);
  return false;
}

}  // namespace olanalytics
