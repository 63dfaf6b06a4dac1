/*
 * Turns a session's end and its page views into archives, debug text and columns of the session
 * row. addPage reads the current session's stored list, converts the incoming pages to one entry
 * shape, appends them and hands the whole list back; it takes no lock between reading and writing.
 * insertSessionEndTable gathers property sets and run-time facts from shared singletons at the
 * moment of the call. The other static functions pass straight to OLUaDB and return its Result.
 */
#include "OLAnalytics/Models/OLANTerminate.h"

#include <cstdio>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Models/JsonNumber.h"
#include "OLAnalytics/Models/RecordLog.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics {
namespace {

// One stored page entry: "type" 0 for an automatic page, 1 for a manual one.
nlohmann::json pageEntry(const nlohmann::json& page, bool autoPage) {
  // Anything but a number counts as 0, so a wrongly typed duration or time does not throw and the
  // page is still kept.
  const auto number = [](const nlohmann::json& value) { return value.is_number() ? value.get<double>() : 0.0; };
  if (autoPage) {
    // Null marks a page that cannot be used; addPage drops it.
    if (!page.is_object()) return nullptr;
    return {{"page_name", page.value("page_name", nlohmann::json(""))},
            {"duration", jsonNumber(number(page.value("duration", nlohmann::json(0))))},
            {"type", 0},
            {"ts", jsonNumber(number(page.value("ts", nlohmann::json(0))))}};
  }
  // Manual pages are read by position, so fewer than three elements are refused before page[2] is
  // reached; extra ones are ignored. ["x", 1200.0, 1000] gives duration 1200, as jsonNumber drops
  // the empty fraction.
  if (!page.is_array() || page.size() < 3) return nullptr;
  return {{"page_name", page[0]}, {"duration", jsonNumber(number(page[1]))}, {"type", 1}, {"ts", jsonNumber(number(page[2]))}};
}

// The run-time facts of a session's end: how the application came to this session.
std::string runTimeColumn(const std::string& et) {
  nlohmann::json runTime;
  switch (MetrovaInternal::sharedInstance()->state()) {
    case 4: {
      const auto launchTime = static_cast<std::int64_t>(MetrovaSession::sharedInstance().launchTime());
      // The launch time is cut to a whole number and subtracted from the number in `et`, so both
      // must be in one unit: "5000" and 2000.7 give 3000.
      runTime = {{"start_time_f", launchTime},
                 {"duration_f", std::strtoll(et.c_str(), nullptr, 10) - launchTime},
                 {"is_state", 1}};
      break;
    }
    case 3:
      runTime = {{"is_state", 2}};
      break;
    default:
      runTime = {{"is_state", 0}};
  }
  return internal::jsonText(runTime);
}

// A property set's column: its JSON text, nothing for an empty set.
std::optional<std::string> propertiesColumn(const nlohmann::json& properties) {
  // No properties yield nullopt and not the text "{}", so the two stay distinct for the store.
  if (!properties.is_object() || properties.empty()) return std::nullopt;
  return olcommon::OLUtils::JSONFragment(properties);
}

}  // namespace

OLANTerminate::OLANTerminate(double duration) : duration(duration) { type = "terminate"; }

nlohmann::json OLANTerminate::encodeWithCoder() const {
  nlohmann::json archive = OLComEvent::encodeWithCoder();
  archive["self.duration"] = duration;
  archive["self.pageViews"] = pageViews;
  archive["self.latitude"] = latitude;
  archive["self.longitude"] = longitude;
  archive["self.gps_time"] = gps_time;
  return archive;
}

void OLANTerminate::initWithCoder(const nlohmann::json& archive) {
  OLComEvent::initWithCoder(archive);
  // A missing or non-number entry falls back to what the record holds, so a partial archive
  // changes just the fields it carries.
  const auto number = [&](const char* key, double fallback) {
    return archive.contains(key) && archive[key].is_number() ? archive[key].get<double>() : fallback;
  };
  duration = number("self.duration", duration);
  latitude = number("self.latitude", latitude);
  longitude = number("self.longitude", longitude);
  // An integer is required here, unlike for the doubles above: 7 is restored, 7.0 leaves gps_time
  // as it is.
  if (archive.contains("self.gps_time") && archive["self.gps_time"].is_number_integer()) {
    gps_time = archive["self.gps_time"].get<std::int64_t>();
  }
  if (archive.contains("self.pageViews") && archive["self.pageViews"].is_array()) pageViews = archive["self.pageViews"];
}

void OLANTerminate::outputOLLog() const {
  if (!internal::recordLogWanted()) return;
  char durationText[64];
  // %f writes six decimals, so 60000 appears as 60000.000000; snprintf cuts longer text to fit the
  // buffer.
  std::snprintf(durationText, sizeof durationText, "%f", duration);
  std::string text = "session_id=" + session_id + ", duration=" + durationText;
  if (!pageViews.empty()) text += ",pageViews=" + internal::jsonText(pageViews);
  internal::writeRecordLog("analytics_init_debug8", text);
}

foundation::Result<void> OLANTerminate::addPage(const nlohmann::json& pages, bool autoPage) {
  if (!pages.is_array()) return {};
  OLUaDB& store = OLUaDB::sharedInstance();
  // Fetched once, so the read and the write below name the same session even if the engine moves
  // to another in between.
  const std::string sid = MetrovaInternal::sharedInstance()->sessionID();
  foundation::Result<StoreRows> stored = store.loadPageTable(sid);
  // Going on after a failed read would start from an empty list and hand the store a text without
  // the earlier pages.
  if (!stored) return stored.error();
  nlohmann::json list = nlohmann::json::array();
  if (!stored.value().empty()) {
    // autoPage picks the column, which keeps the two kinds of page in separate lists. Text that
    // does not yield an array leaves `list` empty, and the new pages start it.
    const std::string text = stored.value().front()[autoPage ? "autopage" : "page"].get<std::string>();
    std::optional<nlohmann::json> earlier = olcommon::OLUtils::JSONValue(text);
    if (earlier && earlier->is_array()) list = std::move(*earlier);
  }
  for (const nlohmann::json& page : pages) {
    // Unusable pages are skipped one by one and the others still kept. The list is handed back
    // even when nothing was added.
    if (nlohmann::json entry = pageEntry(page, autoPage); !entry.is_null()) list.push_back(std::move(entry));
  }
  std::optional<std::string> text = olcommon::OLUtils::JSONFragment(list);
  if (!text) return foundation::Error{"OLUaDBErrorDomain", 3, "a page list JSON cannot hold"};
  return autoPage ? store.insertAutoPageToSdTable(sid, *text) : store.insertPageToSdTable(sid, *text);
}

foundation::Result<std::int64_t> OLANTerminate::rowCountInTable(const std::string& sid) {
  return OLUaDB::sharedInstance().rowSdCountInTable(OLUaDB::kSessionTable, sid);
}

foundation::Result<void> OLANTerminate::clearDataInTable(const std::string& sid) {
  return OLUaDB::sharedInstance().clearSdDataInTable(OLUaDB::kSessionTable,
                                                     sid.empty() ? MetrovaInternal::sharedInstance()->sessionID() : sid);
}

foundation::Result<void> OLANTerminate::clearAllSdDataInTable() {
  return OLUaDB::sharedInstance().clearAllSdDataInTable(OLUaDB::kSessionTable);
}

foundation::Result<void> OLANTerminate::clearDataInTableWithVersion(const std::string& version) {
  return OLUaDB::sharedInstance().clearDataInTableWithVersion(OLUaDB::kSessionTable, version);
}

foundation::Result<void> OLANTerminate::clearDataInTableWithVersion(const std::string& version, const std::string& sid) {
  return OLUaDB::sharedInstance().clearSdDataInTableWithVersion(OLUaDB::kSessionTable, version, sid);
}

foundation::Result<void> OLANTerminate::insertSessionTable(const std::string& sid, const std::string& st) {
  return OLUaDB::sharedInstance().insertSessionToSdTable(sid, st);
}

// Makes the same store call as insertSessionTable, so either has the same effect.
foundation::Result<void> OLANTerminate::insertSessionBeginTable(const std::string& sid, const std::string& st) {
  return OLUaDB::sharedInstance().insertSessionToSdTable(sid, st);
}

// Hands over the page text as given; unlike addPage it neither reads the stored list nor converts
// entries.
foundation::Result<void> OLANTerminate::insertPageTable(const std::string& sid, const std::string& page) {
  return OLUaDB::sharedInstance().insertPageToSdTable(sid, page);
}

foundation::Result<void> OLANTerminate::insertSessionEndTable(const std::string& sid, const std::string& et) {
  const OLAAttribute& attribute = OLAAttribute::sharedInstance();
  // Both property sets and the engine state are read now, so later changes to them do not reach
  // these columns. Call this before the engine leaves the state that is to be recorded.
  return OLUaDB::sharedInstance().insertSessionEndToSdTable(
      sid, et, {propertiesColumn(attribute.pellorDic()), propertiesColumn(attribute.pellorPreDic()), runTimeColumn(et)});
}

foundation::Result<StoreRows> OLANTerminate::loadTable(const std::string& sid) {
  return OLUaDB::sharedInstance().loadSdTable(sid);
}

foundation::Result<StoreRows> OLANTerminate::loadTableWithVersion(const std::string& version) {
  return OLUaDB::sharedInstance().loadSdTableWithVersion(version);
}

foundation::Result<StoreRows> OLANTerminate::loadTableWithVersion(const std::string& version, const std::string& sid) {
  return OLUaDB::sharedInstance().loadSdTableWithVersion(version, sid);
}

}  // namespace olanalytics
