/*
 * Turns stored rows and the engine's extra dictionaries into one report body with a header and an
 * analytics dictionary. What the rows give is merged first, in a fixed order in which a later part
 * overwrites equal keys; the profile, game and A/B parts join only when there is already something
 * to send. The row builders answer null for no rows, and the merge passes over that. Building a
 * header can also write: without a version or date in the imprint or the settings cache, it stores
 * the defaults there for later headers.
 */
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "platform/foundation/Utf8.h"

namespace olanalytics {
namespace {

using olcommon::OLConfigureCache;
using olcommon::OLUtils;

constexpr const char* kPreVersionKey = "OLAppPreVersion";
constexpr const char* kPreVersionDateKey = "OLAppPreVersionDate";
constexpr const char* kNoPreVersion = "0";

// For this JSON type empty() holds for null, [] and {} but not for a number or a text, so those
// count as non-empty here; mergeInto then refuses them.
bool nonEmpty(const nlohmann::json& value) { return !value.is_null() && !value.empty(); }

// The column's text; empty for anything else.
const std::string& text(const StoreRow& row, const char* column) {
  static const std::string kNone;
  auto found = row.find(column);
  return found != row.end() && found->is_string() ? found->get_ref<const std::string&>() : kNone;
}

// The JSON of a non-empty column; nothing when it is empty or does not parse.
std::optional<nlohmann::json> parsed(const StoreRow& row, const char* column) {
  const std::string& value = text(row, column);
  if (value.empty()) return std::nullopt;
  return OLUtils::JSONValue(value);
}

// The leading integer of a text, as a stored time reads: 0 without digits, saturated when huge.
std::int64_t longLongValue(const std::string& value) { return std::strtoll(value.c_str(), nullptr, 10); }

// Each session id with its events, in the order the ids first appear.
struct SessionEvents {
  // The map sorts by id, so the order of first appearance has to be kept beside it.
  std::vector<std::string> order;
  std::map<std::string, nlohmann::json> lists;

  void add(const std::string& sid, nlohmann::json event) {
    // try_emplace adds an empty list only for a new id and says whether it did, so order takes
    // each id once. Events for A, B, A give the order A, B with two events under A.
    auto [list, made] = lists.try_emplace(sid, nlohmann::json::array());
    if (made) order.push_back(sid);
    list->second.push_back(std::move(event));
  }
  nlohmann::json entries() const {
    nlohmann::json array = nlohmann::json::array();
    for (const std::string& sid : order) array.push_back({{sid, lists.at(sid)}});
    return array;
  }
};

void mergeInto(nlohmann::json& target, const nlohmann::json& entries) {
  // update replaces equal keys at the top level without merging nested dictionaries, and it throws
  // for anything that is not an object, null included.
  if (entries.is_object()) target.update(entries);
}

std::string nonEmptyTextOr(const std::optional<std::string>& value) {
  return value && OLUtils::notEmptyString(*value) ? *value : std::string();
}

}  // namespace

nlohmann::json OLComPackage::packageWithErrors(const StoreRows& errors, const StoreRows& events, const StoreRows& sessions,
                                               const nlohmann::json& threePartiesData, const nlohmann::json& profileData,
                                               const nlohmann::json& gameData, const nlohmann::json& abExperimentData,
                                               const nlohmann::json& extHeadersData, const StoreRows& sessionStarts) {
  nlohmann::json analytics = nlohmann::json::object();
  // Rows whose contexts all fail to parse give an empty list, which is dropped here and so does
  // not count as content.
  if (nlohmann::json built = buildErrors(errors); nonEmpty(built)) analytics["error"] = std::move(built);
  mergeInto(analytics, buildEvents(events));
  mergeInto(analytics, buildSessions(sessions));
  if (nonEmpty(threePartiesData) && olcommon::OLConfigManager::isValidField("inner_lbs")) {
    analytics["tp"] = {{"amap_loc", threePartiesData}};
  }
  // Both session builders use the key "sessions", so the starts must be merged after the sessions
  // for their list to win.
  mergeInto(analytics, buildSessionStarts(sessionStarts));
  // The three-parties data is already in and counts as content; the profile, game and A/B parts
  // come later and do not.
  if (analytics.empty()) return nullptr;
  for (const nlohmann::json* part : {&profileData, &gameData, &abExperimentData}) {
    if (nonEmpty(*part)) mergeInto(analytics, *part);
  }
  // Built only once there is something to send, because buildHeaders may write to the settings
  // cache.
  nlohmann::json header = buildHeaders();
  if (nonEmpty(extHeadersData)) mergeInto(header, extHeadersData);
  nlohmann::json body = {{"content", {{"analytics", std::move(analytics)}}}};
  if (!header.empty()) body["header"] = std::move(header);
  return body;
}

nlohmann::json OLComPackage::packageMetadataWithExtHeadersData(const nlohmann::json& extHeadersData) {
  nlohmann::json header = buildHeaders();
  if (nonEmpty(extHeadersData)) mergeInto(header, extHeadersData);
  return {{"content", {{"analytics", nlohmann::json::object()}}}, {"header", std::move(header)}};
}

nlohmann::json OLComPackage::buildErrors(const StoreRows& rows) {
  if (rows.empty()) return nullptr;
  nlohmann::json errors = nlohmann::json::array();
  for (const StoreRow& row : rows) {
    // An empty context is skipped before parsing; further down it would be logged as one that does
    // not parse.
    if (text(row, "context").empty()) continue;
    if (std::optional<nlohmann::json> error = parsed(row, "context")) {
      errors.push_back(std::move(*error));
    } else {
      internal::logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn3");
    }
  }
  return errors;
}

nlohmann::json OLComPackage::buildEvents(const StoreRows& rows) {
  if (rows.empty()) return nullptr;
  SessionEvents ekv;
  SessionEvents gkv;
  for (const StoreRow& row : rows) {
    const std::string& type = text(row, "type");
    // Any other type leaves kind null, and the row is passed over before its context is parsed.
    SessionEvents* kind = type == "ekv" ? &ekv : type == "gkv" ? &gkv : nullptr;
    if (!kind) continue;
    // add runs only for a context that parsed, so a session with nothing but unreadable events
    // gets no entry.
    if (std::optional<nlohmann::json> event = parsed(row, "context")) kind->add(text(row, "sessionId"), std::move(*event));
  }
  nlohmann::json built = nlohmann::json::object();
  if (!ekv.order.empty()) built["ekv"] = ekv.entries();
  if (!gkv.order.empty()) built["gkv"] = gkv.entries();
  return built;
}

nlohmann::json OLComPackage::buildSessions(const StoreRows& rows) {
  if (rows.empty()) return nullptr;
  nlohmann::json sessions = nlohmann::json::array();
  for (const StoreRow& row : rows) {
    nlohmann::json session = nlohmann::json::object();
    if (std::optional<nlohmann::json> locations = parsed(row, "location")) session["locations"] = std::move(*locations);
    const std::string& start = text(row, "start_time");
    const std::string& end = text(row, "end_time");
    if (!start.empty()) session["start_time"] = longLongValue(start);
    if (!end.empty()) session["end_time"] = longLongValue(end);
    if (!text(row, "sessionId").empty()) session["id"] = text(row, "sessionId");
    if (std::optional<nlohmann::json> pages = parsed(row, "page")) session["pages"] = std::move(*pages);
    // Must follow "page": a parsed automatic list replaces the manual one, while an empty or
    // unreadable one leaves it in place.
    if (std::optional<nlohmann::json> pages = parsed(row, "autopage")) session["pages"] = std::move(*pages);
    if (std::optional<nlohmann::json> pp = parsed(row, "pp")) session["_$pp"] = std::move(*pp);
    // These entries go into the session itself and overwrite equal keys set above; the duration
    // and the page count are set later and win over them.
    if (std::optional<nlohmann::json> runTime = parsed(row, "rt"); runTime && runTime->is_object()) {
      session.update(*runTime);
    }
    // Needs both times and an end not before the start: 1000 to 4000 gives 3000, 5000 to 4000
    // gives no duration, equal times give 0.
    if (!start.empty() && !end.empty() && longLongValue(end) >= longLongValue(start)) {
      session["duration"] = longLongValue(end) - longLongValue(start);
    }
    // Counted last, when no later step can change the pages any more.
    session["$page_num"] = session.contains("pages") ? session["pages"].size() : 0;
    sessions.push_back(std::move(session));
  }
  return {{"sessions", std::move(sessions)}};
}

nlohmann::json OLComPackage::buildSessionStarts(const StoreRows& rows) {
  if (rows.empty()) return nullptr;
  nlohmann::json starts = nlohmann::json::array();
  for (const StoreRow& row : rows) {
    nlohmann::json start = nlohmann::json::object();
    if (!text(row, "sessionId").empty()) start["id"] = text(row, "sessionId");
    if (!text(row, "start_time").empty()) start["start_time"] = text(row, "start_time");
    if (std::optional<nlohmann::json> property = parsed(row, "property"); property && property->is_object()) {
      start.update(*property);
      // update lets a "start_time" in the property win, so the column's is written again: "1500"
      // with a property's "9" stays "1500". Without a column time the property's remains.
      if (!text(row, "start_time").empty()) start["start_time"] = text(row, "start_time");
    }
    // A row that gave nothing is left out. If that holds for all rows, the key stays absent and
    // the list from buildSessions survives the merge.
    if (!start.empty()) starts.push_back(std::move(start));
  }
  nlohmann::json built = nlohmann::json::object();
  if (!starts.empty()) built["sessions"] = std::move(starts);
  return built;
}

nlohmann::json OLComPackage::buildHeaders() {
  nlohmann::json header = nlohmann::json::object();
  header["sdk_version"] = olcommon::OLHelper::sdkVersionString();
  if (MetrovaApp::checkScenario(1)) header["vertical_type"] = 1;
  const MetrovaApp& app = MetrovaApp::sharedInstance();
  if (!app.wrapperType().empty()) header["wrapper_type"] = app.wrapperType();
  if (!app.wrapperVersion().empty()) header["wrapper_version"] = app.wrapperVersion();
  const std::string secret = nonEmptyTextOr(OLConfigureCache::textWithKey("asecret"));
  if (!secret.empty()) header["secret"] = OLUtils::md5(secret);
  header["$pr_ve"] = preVersionString();
  header["$ud_da"] = preVersionDateString();
  header["pro_ver"] = "1.0.0";
  for (const char* key : {"ekv_wl_ver", "ekv_bl_ver"}) {
    std::optional<nlohmann::json> version = OLConfigureCache::objectWithKey(key);
    // The value is taken over with whatever type it has, "ekv_wl_ver" as "$ekv_wl_ver". Text that
    // is not UTF-8 is left out, as a plain dump of the header would throw on it.
    if (version && foundation::holdsOnlyValidUtf8(*version)) header[std::string("$") + key] = *version;
  }
  return header;
}

std::string OLComPackage::preVersionString() {
  // The imprint's version is not copied to the cache, so once the imprint no longer has one, the
  // cached version or "0" applies again.
  if (std::string imprint = preVersionStringInImprint(); !imprint.empty()) return imprint;
  if (std::string local = preVersionStringInLocal(); !local.empty()) return local;
  setPreVersionStringInLocal(kNoPreVersion);
  return kNoPreVersion;
}

std::string OLComPackage::preVersionDateString() {
  if (std::string imprint = preVersionDateStringInImprint(); !imprint.empty()) return imprint;
  if (std::string local = preVersionDateStringInLocal(); !local.empty()) return local;
  // The date is fixed by the first call that finds none and then stays, whatever day later headers
  // are built. It is looked up apart from the version, so one may come from the imprint and the
  // other from the cache.
  std::string today = generateNewPreVersionDate();
  setPreVersionDateStringInLocal(today);
  return today;
}

std::string OLComPackage::generateNewPreVersionDate() { return OLUtils::dateString(); }

// Text that is not UTF-8 reads as empty, and preVersionString then stores "0" over it.
std::string OLComPackage::preVersionStringInLocal() { return nonEmptyTextOr(internal::storedText(kPreVersionKey)); }

void OLComPackage::setPreVersionStringInLocal(const std::string& version) {
  if (!version.empty()) OLConfigureCache::setObject(version, kPreVersionKey);
}

std::string OLComPackage::preVersionDateStringInLocal() {
  return nonEmptyTextOr(internal::storedText(kPreVersionDateKey));
}

void OLComPackage::setPreVersionDateStringInLocal(const std::string& date) {
  if (!date.empty()) OLConfigureCache::setObject(date, kPreVersionDateKey);
}

std::string OLComPackage::preVersionStringInImprint() {
  // The second argument only names the text in utf8Text's error line.
  return nonEmptyTextOr(internal::utf8Text(olcommon::imprintProperty("pr_ve"), "imprint pr_ve"));
}

std::string OLComPackage::preVersionDateStringInImprint() {
  return nonEmptyTextOr(internal::utf8Text(olcommon::imprintProperty("ud_da"), "imprint ud_da"));
}

}  // namespace olanalytics
