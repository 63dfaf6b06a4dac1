/*
 * Keeps two property sets, super properties and pre-properties, through one shared body of code. A
 * small descriptor says how a set is read, replaced, stored, filtered and logged, and the event
 * type picks the descriptor and the operation. Each operation works on a copy of the set and hands
 * the result to one function that writes the file and then the memory.
 */
#include "OLAnalytics/Core/internal/PropertyEvents.h"

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLHelper.h"

namespace olanalytics::internal {
namespace {

using olcommon::kLogFlagError;
using olcommon::kLogFlagInfo;
using olcommon::kLogFlagWarning;

// One of the two sets: how it is read and replaced, its file, and its filter type and log keys.
struct PropertySet {
  // Returns a copy, so edits do not reach the held set until replaceSet() puts them back.
  nlohmann::json (OLAAttribute::*get)() const;
  void (OLAAttribute::*set)(nlohmann::json);
  std::filesystem::path file;
  const char* filterType;
  const char* registered;
  const char* removed;
  const char* absent;
};

PropertySet superProperties() {
  return {&OLAAttribute::pellorDic,     &OLAAttribute::setPellorDic, olcommon::OLHelper::pellorSuperFilePath(), "sp",
          "analytics_init_info1",       "analytics_init_info6",      "analytics_init_warn15"};
}

PropertySet preProperties() {
  return {&OLAAttribute::pellorPreDic,  &OLAAttribute::setPellorPreDic, olcommon::OLHelper::pellorPreFilePath(), "pre",
          "analytics_init_info5",       "analytics_init_info7",         "analytics_init_warn16"};
}

void replaceSet(const PropertySet& which, nlohmann::json properties) {
  // The file is written first because the next statement moves the properties away.
  OLAAttribute::storeSet(which.file, properties);
  (OLAAttribute::sharedInstance().*which.set)(std::move(properties));
}

// Super properties take the accepted ones of the new set; pre-properties take those of the union
// of both sets, so that at most ten are ever held.
void registerSet(const PropertySet& which, const std::any& object, bool checkUnion) {
  // The pointer form yields null instead of throwing when the object holds another type; the set
  // is then written back unchanged.
  const auto* added = std::any_cast<nlohmann::json>(&object);
  nlohmann::json current = (OLAAttribute::sharedInstance().*which.get)();
  if (added && added->is_object()) {
    nlohmann::json checked = current;
    if (checkUnion) {
      // A key held already takes the new value and counts once. With six held, five new keys make
      // eleven and are refused as a whole, while four new ones and a repeated one make ten.
      checked.update(*added);
    } else {
      checked = *added;
    }
    const std::optional<nlohmann::json> accepted = OLAAttribute::propertyFilter(checked, which.filterType);
    if (accepted && !accepted->empty()) {
      current.update(*accepted);
      logAnalytics(kLogFlagInfo, olcommon::LogKey(which.registered), *accepted);
    } else {
      // Nothing was accepted, so current still equals the held set and that is what gets stored
      // below.
      logAnalytics(kLogFlagWarning, "analytics_init_warn5");
    }
  }
  replaceSet(which, std::move(current));
}

void unregisterKey(const PropertySet& which, const std::any& object) {
  const auto* key = std::any_cast<std::string>(&object);
  if (!key) return;
  // Counted in bytes, not characters: 128 pass, 129 are refused before the set is even read.
  if (key->size() > OLAAttribute::kMaxKeyBytes) {
    logAnalytics(kLogFlagError, "analytics_init_error69", *key, OLAAttribute::kMaxKeyBytes);
    return;
  }
  nlohmann::json current = (OLAAttribute::sharedInstance().*which.get)();
  // erase() answers the number of keys removed, so 0 means the key was not held and the file need
  // not be rewritten.
  if (current.erase(*key) == 0) {
    logAnalytics(kLogFlagWarning, olcommon::LogKey(which.absent), *key);
    return;
  }
  logAnalytics(kLogFlagInfo, olcommon::LogKey(which.removed), *key);
  replaceSet(which, std::move(current));
}

}  // namespace

void handlePropertyEvent(std::int32_t type, const std::any& object) {
  switch (type) {
    case kTypeRegisterSuperProperties:
      return registerSet(superProperties(), object, false);
    case kTypeUnregisterSuperProperty:
      return unregisterKey(superProperties(), object);
    case kTypeClearSuperProperties:
      // Clearing ignores the event's object; an empty set replaces whatever was held.
      return replaceSet(superProperties(), nlohmann::json::object());
    case kTypeRegisterPreProperties:
      return registerSet(preProperties(), object, true);
    case kTypeUnregisterPreProperty:
      return unregisterKey(preProperties(), object);
    case kTypeClearPreProperties:
      return replaceSet(preProperties(), nlohmann::json::object());
    default:
      return;
  }
}

}  // namespace olanalytics::internal
