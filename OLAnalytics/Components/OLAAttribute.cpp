/*
 * Checks property sets and first-launch ids, and holds the two property sets in memory. The
 * pre-property calls test the shape of their argument and pass it to the engine as typed work;
 * `propertyFilter` is the separate pair-by-pair check, which accepts a whole set or refuses it.
 * The first-launch list lives in the engine, not here: each change copies it, edits the copy, sets
 * it back and mirrors it to the settings cache. Those steps are not one atomic operation, so they
 * rely on running on the work queue, while the property sets rely on the mutex.
 */
#include "OLAnalytics/Components/OLAAttribute.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>

#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Models/JsonNumber.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Utf8.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;
using olcommon::kLogFlagError;
using olcommon::kLogFlagWarning;

constexpr const char* kTrackListImprintKey = "track_list";
constexpr const char* kPreType = "pre";
constexpr const char* kSuperType = "sp";
constexpr std::string_view kSuperPropertyKeys[] = {"olsp_1", "olsp_2", "olsp_3", "olsp_4", "olsp_5"};

void sendPropertyWork(std::any object, std::int32_t type) {
  olcommon::OLWorkDispatch::sendEvent(std::move(object), type, MetrovaInternal::sharedInstance());
}

// A number as the platform stores it from its text: a Boolean as 1 or 0, a whole value as an
// integer.
nlohmann::json decimalNumber(const nlohmann::json& value) {
  // Booleans come first because the JSON library does not count them as numbers. A double goes
  // through `jsonNumber`, so 3.0 is stored as 3 and 2.5 stays 2.5; integers pass through
  // unchanged.
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_float()) return jsonNumber(value.get<double>());
  return value;
}

// One property value as stored; nothing (with its line) when it does not pass.
std::optional<nlohmann::json> acceptedValue(const std::string& key, const nlohmann::json& value, const std::string& type) {
  // Tested ahead of the general array branch below, which would otherwise accept a list for a
  // pre-property.
  if (type == kPreType && value.is_array()) {
    logAnalytics(kLogFlagError, "analytics_init_error45", key);
    return std::nullopt;
  }
  // The first matching kind decides. A text that is too long ends here with the line from
  // `truncateValueStringKey` and does not fall through to the general refusal at the end, which is
  // left for empty texts, nulls, dictionaries and numbers that are not finite.
  if (OLAAttribute::checkValidStringValue(value)) return OLAAttribute::truncateValueStringKey(value);
  if (OLAAttribute::checkValidNumberValue(value)) return decimalNumber(value);
  if (OLAAttribute::checkValidArrayValue(value)) return OLAAttribute::filterValidArrayValueWithValueArray(value);
  logAnalytics(kLogFlagError, "analytics_init_error25", key);
  return std::nullopt;
}

// Cuts the text at each "!" into at most `limit` parts. Empty parts are returned and count towards
// the limit: "a!b!!c" gives "a", "b", "" and "c". Once the limit is reached, the rest of the text
// is dropped.
std::vector<std::string> splitIds(const std::string& text, std::size_t limit) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < limit) {
    const std::size_t end = text.find('!', start);
    // Without a further "!" the part runs to the end of the text, and the loop then stops.
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

OLAAttribute::OLAAttribute()
    : pellorDic_(internal::readStoredDictionary(olcommon::OLHelper::pellorSuperFilePath(), "super-property")),
      pellorPreDic_(internal::readStoredDictionary(olcommon::OLHelper::pellorPreFilePath(), "pre-property")) {}

// The once-flag sits in the analytics layer beside the pointer it protects, so the instance
// belongs to that layer and a new layer loads the files again.
OLAAttribute& OLAAttribute::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  std::call_once(layer.attributeOnce, [&] { layer.attribute = std::make_shared<OLAAttribute>(); });
  return *layer.attribute;
}

void OLAAttribute::registerPreProperties(const nlohmann::json& properties) {
  if (!properties.is_object()) {
    logAnalytics(kLogFlagError, "analytics_init_error47");
    return;
  }
  if (properties.empty()) {
    logAnalytics(kLogFlagError, "analytics_init_error48");
    return;
  }
  // Only the shape has been checked so far; keys, values and the count are not looked at on this
  // path before the work is sent.
  sendPropertyWork(properties, kTypeRegisterPreProperties);
}

void OLAAttribute::unregisterPreProperty(const std::string& key) {
  if (key.empty()) {
    logAnalytics(kLogFlagError, "analytics_init_error50");
    return;
  }
  sendPropertyWork(key, kTypeUnregisterPreProperty);
}

void OLAAttribute::clearPreProperties() { sendToEngine({}, kTypeClearPreProperties); }

void OLAAttribute::setFirstLaunchEvent(const nlohmann::json& ids) {
  // The reference to `ids` stays valid because the call waits until the block has run.
  MetrovaInternal::runInWorkQueue([&] { addFirstLaunchEvents(ids); });
}

void OLAAttribute::addFirstLaunchEvents(const nlohmann::json& ids) {
  if (!ids.is_array()) {
    logAnalytics(kLogFlagError, "analytics_init_error30");
    return;
  }
  if (ids.empty()) {
    logAnalytics(kLogFlagWarning, "analytics_init_warn10");
    return;
  }
  std::shared_ptr<MetrovaInternal> engine = MetrovaInternal::sharedInstance();
  // A copy, so that a refusal further down leaves the engine's list as it was.
  nlohmann::json trackList = engine->track_list();
  if (!trackList.is_object()) {
    logAnalytics(kLogFlagError, "analytics_init_error41");
    return;
  }
  // A full list is refused before the ids are looked at. This also keeps the unsigned subtraction
  // for `room` below from wrapping round.
  if (trackList.size() >= kMaxAppFirstLaunchEvents) {
    logAnalytics(kLogFlagError, "analytics_init_error31", kMaxAppFirstLaunchEvents);
    return;
  }
  const nlohmann::json valid = filterValidArrayValueWithFirstLaunchEvent(ids);
  if (valid.empty()) {
    logAnalytics(kLogFlagError, "analytics_init_error41");
    return;
  }
  // The ids are the keys of the list; they are gathered into an array because `filterValidArray`
  // compares array elements.
  nlohmann::json held = nlohmann::json::array();
  for (const auto& [id, seen] : trackList.items()) held.push_back(id);
  // Held ids are taken out first, so they use up no room and an id already marked 1 is not reset
  // to 0.
  const nlohmann::json added = filterValidArray(valid, held);
  const std::size_t room = kMaxAppFirstLaunchEvents - trackList.size();
  // Ids beyond the room are dropped without a line. With three held and "d", "e", "f", "g" given,
  // the room is 5 - 3 = 2, so "d" and "e" are added with 0.
  for (std::size_t i = 0; i < std::min(room, added.size()); ++i) trackList[added[i].get<std::string>()] = 0;
  engine->setTrack_list(trackList);
  olcommon::OLConfigureCache::setObject(trackList, kFirstLaunchEventsKey);
}

// The caller's array is changed too: it ends up with its own events first and the stored ones
// after them. Anything but an array is left alone and nothing is written.
void OLAAttribute::pellorWriteToFile(nlohmann::json& events) {
  const std::filesystem::path file = olcommon::OLHelper::pellorEventsPath();
  for (nlohmann::json& stored : foundation::readArrayFile(file, "first-launch events")) {
    if (events.is_array()) events.push_back(std::move(stored));
  }
  // Reached with an empty array only when the file gave no events either, so there is nothing to
  // write.
  if (!events.is_array() || events.empty()) return;
  if (!foundation::writeArrayFile(file, events)) {
    olcommon::logLiteral(olcommon::kLogComponentCommon, kLogFlagError, "The file %@ could not be written.", file.string());
  }
}

nlohmann::json OLAAttribute::pellorDic() const {
  // The copy is made while the lock is held, so the caller can read it later without one.
  std::lock_guard lock(mutex_);
  return pellorDic_;
}

void OLAAttribute::setPellorDic(nlohmann::json properties) {
  std::lock_guard lock(mutex_);
  pellorDic_ = std::move(properties);
}

nlohmann::json OLAAttribute::pellorPreDic() const {
  std::lock_guard lock(mutex_);
  return pellorPreDic_;
}

void OLAAttribute::setPellorPreDic(nlohmann::json properties) {
  std::lock_guard lock(mutex_);
  pellorPreDic_ = std::move(properties);
}

// All or nothing: the first pair that fails ends the check, and the pairs accepted before it are
// discarded. Callers must tell an empty dictionary, which is a result, from nothing, which is a
// refusal.
std::optional<nlohmann::json> OLAAttribute::propertyFilter(const nlohmann::json& properties, const std::string& type) {
  if (!properties.is_object()) return nlohmann::json::object();
  // Stored, such text would make the whole file read as damaged at the next launch.
  if (!foundation::holdsOnlyValidUtf8(properties)) {
    olcommon::logLiteral(olcommon::kLogComponentCommon, kLogFlagError, kNotUtf8PropertiesLine);
    return std::nullopt;
  }
  // The count limit applies to pre-properties alone; super properties are bounded by their fixed
  // keys instead.
  if (type == kPreType && properties.size() > kMaxPreProperties) {
    logAnalytics(kLogFlagError, "analytics_init_error68", kMaxPreProperties);
    return std::nullopt;
  }
  nlohmann::json accepted = nlohmann::json::object();
  for (const auto& [key, value] : properties.items()) {
    // A bad key logs two lines, the reason from `checkValidKey` and then this one with the key.
    // For "olsp_6" as a super property these are error58 and error26.
    if (!checkValidKey(key, type)) {
      logAnalytics(kLogFlagError, "analytics_init_error26", key);
      return std::nullopt;
    }
    if (!truncateStringKey(key)) return std::nullopt;
    std::optional<nlohmann::json> stored = acceptedValue(key, value, type);
    if (!stored) return std::nullopt;
    accepted[key] = std::move(*stored);
  }
  return accepted;
}

// Takes any JSON value, so a key that is not a text is refused here too. Beyond being non-empty, a
// key is restricted only for type "sp".
bool OLAAttribute::checkValidKey(const nlohmann::json& key, const std::string& type) {
  if (!key.is_string() || key.get_ref<const std::string&>().empty()) {
    logAnalytics(kLogFlagError, "analytics_init_error76");
    return false;
  }
  if (type != kSuperType) return true;
  const std::string& text = key.get_ref<const std::string&>();
  if (std::find(std::begin(kSuperPropertyKeys), std::end(kSuperPropertyKeys), text) != std::end(kSuperPropertyKeys)) {
    return true;
  }
  logAnalytics(kLogFlagError, "analytics_init_error58", text, "olsp_1, olsp_2, olsp_3, olsp_4, olsp_5");
  return false;
}

// Nothing is shortened, whatever the name says: the text comes back whole or not at all. The limit
// counts bytes, not characters, so a key of 128 bytes passes and one of 129 is refused.
std::optional<std::string> OLAAttribute::truncateStringKey(const nlohmann::json& key) {
  if (!key.is_string()) return std::nullopt;
  const std::string& text = key.get_ref<const std::string&>();
  if (text.size() <= kMaxKeyBytes) return text;
  logAnalytics(kLogFlagError, "analytics_init_error66", text, kMaxKeyBytes);
  return std::nullopt;
}

// Works like `truncateStringKey` with the larger value limit; it also serves for each text inside
// an array.
std::optional<std::string> OLAAttribute::truncateValueStringKey(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() <= kMaxValueBytes) return text;
  logAnalytics(kLogFlagError, "analytics_init_error67", text, kMaxValueBytes);
  return std::nullopt;
}

bool OLAAttribute::checkValidStringValue(const nlohmann::json& value) {
  return value.is_string() && !value.get_ref<const std::string&>().empty();
}

bool OLAAttribute::checkValidNumberValue(const nlohmann::json& value) {
  // NaN and the infinities are refused. A Boolean needs its own test because `is_number` is false
  // for it.
  return value.is_boolean() || (value.is_number() && std::isfinite(value.get<double>()));
}

bool OLAAttribute::checkValidArrayValue(const nlohmann::json& value) { return value.is_array(); }

// One bad element refuses the whole array. Elements are kept as given, so `true` in a list stays
// `true`, while a single `true` value is stored as 1.
std::optional<nlohmann::json> OLAAttribute::filterValidArrayValueWithValueArray(const nlohmann::json& values) {
  if (!values.is_array() || values.size() > kMaxArrayValues) return std::nullopt;
  nlohmann::json kept = nlohmann::json::array();
  for (const nlohmann::json& element : values) {
    if (checkValidStringValue(element)) {
      if (!truncateValueStringKey(element)) return std::nullopt;
    } else if (!checkValidNumberValue(element)) {
      logAnalytics(kLogFlagError, "analytics_init_error27");
      return std::nullopt;
    }
    kept.push_back(element);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

void OLAAttribute::megerImpintAndLocalForFirstLaunch() {
  const std::optional<std::string> value = olcommon::imprintProperty(kTrackListImprintKey);
  OLAAttribute& attribute = sharedInstance();
  // A value equal to the last one taken is passed over, which makes repeated calls cheap and keeps
  // them from undoing later changes to the list.
  if (!value || olcommon::OLUtils::isEmptyString(*value) || *value == attribute.handledTrackList_) return;
  attribute.handledTrackList_ = *value;
  std::shared_ptr<MetrovaInternal> engine = MetrovaInternal::sharedInstance();
  const nlohmann::json& held = engine->track_list();
  // Built from nothing, so ids missing from the imprint drop out. Holding {"a": 1, "mine": 0} and
  // given "a!b", the result is {"a": 1, "b": 0}.
  nlohmann::json trackList = nlohmann::json::object();
  for (const std::string& id : splitIds(*value, kMaxServerFirstLaunchEvents)) {
    if (id.empty()) continue;
    auto found = held.find(id);
    // Keeping the held number stops an event already seen from being marked as a first launch
    // again.
    trackList[id] = found != held.end() && found->is_number() ? *found : nlohmann::json(0);
  }
  engine->setTrack_list(trackList);
  olcommon::OLConfigureCache::setObject(trackList, kFirstLaunchEventsKey);
}

nlohmann::json OLAAttribute::firstLaunchMark(const std::string& eventId) {
  std::shared_ptr<MetrovaInternal> engine = MetrovaInternal::sharedInstance();
  const nlohmann::json& held = engine->track_list();
  auto listed = held.find(eventId);
  // An id that is not listed, or whose number is no longer 0, gives no mark and leaves both engine
  // and cache untouched.
  if (listed == held.end() || *listed != 0) return nlohmann::json::object();
  // The change is made in a copy and then set through the engine, after which the cache gets the
  // same list, so that the mark can outlast this run.
  nlohmann::json trackList = held;
  trackList[eventId] = 1;
  engine->setTrack_list(trackList);
  olcommon::OLConfigureCache::setObject(trackList, kFirstLaunchEventsKey);
  return {{"$st_fl", 1}};
}

std::optional<std::string> OLAAttribute::truncateFirstLaunchEventStringKey(const std::string& id) {
  if (id.size() <= kMaxKeyBytes) return id;
  logAnalytics(kLogFlagError, "analytics_init_error69", id, kMaxKeyBytes);
  return std::nullopt;
}

// Bad ids are skipped one by one, unlike a property set, where one bad pair refuses everything.
// Each skipped id logs its own line.
nlohmann::json OLAAttribute::filterValidArrayValueWithFirstLaunchEvent(const nlohmann::json& ids) {
  nlohmann::json valid = nlohmann::json::array();
  if (!ids.is_array()) return valid;
  for (const nlohmann::json& id : ids) {
    if (!checkValidStringValue(id)) {
      logAnalytics(kLogFlagWarning, "analytics_init_warn12");
      continue;
    }
    if (truncateFirstLaunchEventStringKey(id.get<std::string>())) valid.push_back(id);
  }
  return valid;
}

// Compares whole JSON values and keeps the order of `array`. Repeats within `array` itself are not
// removed.
nlohmann::json OLAAttribute::filterValidArray(const nlohmann::json& array, const nlohmann::json& orgArray) {
  if (!orgArray.is_array() || orgArray.empty()) return array;
  nlohmann::json kept = nlohmann::json::array();
  for (const nlohmann::json& element : array) {
    if (std::find(orgArray.begin(), orgArray.end(), element) == orgArray.end()) kept.push_back(element);
  }
  return kept;
}

bool OLAAttribute::storeSet(const std::filesystem::path& file, const nlohmann::json& properties) {
  std::error_code error;
  // Removing a file that does not exist sets no error, so storing an empty set twice succeeds both
  // times. The `error` argument also keeps a failed removal from throwing.
  const bool stored = properties.empty() ? (std::filesystem::remove(file, error), !error)
                                         : foundation::writeDictionaryFile(file, properties);
  if (!stored) {
    olcommon::logLiteral(olcommon::kLogComponentCommon, kLogFlagError, "The file %@ could not be written.", file.string());
  }
  return stored;
}

}  // namespace olanalytics
