#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/OLUaDB.h"

namespace olanalytics {

// The analytics report body made from rows of "ua.db" and what the engine adds:
// {"header": {...}, "content": {"analytics": {...}}}. It also keeps the previous application
// version and the date it was recorded, which every header carries. Rows that do not parse are left
// out; nothing fails. Stateless; any thread (the engine calls it on the work queue).
class OLComPackage {
 public:
  OLComPackage() = delete;

  // The report body, or null when no row gave an error, event, session or session start (the
  // other parts alone send nothing). Null or empty arguments are absent parts. The three-parties
  // data goes under "tp" only while "inner_lbs" may be collected; the profile, game and A/B
  // dictionaries are merged into the analytics dictionary in that order; the extra header is
  // merged over buildHeaders. Session starts replace the sessions' list.
  static nlohmann::json packageWithErrors(const StoreRows& errors, const StoreRows& events, const StoreRows& sessions,
                                          const nlohmann::json& threePartiesData, const nlohmann::json& profileData,
                                          const nlohmann::json& gameData, const nlohmann::json& abExperimentData,
                                          const nlohmann::json& extHeadersData, const StoreRows& sessionStarts);
  // {"content": {"analytics": {}}, "header": buildHeaders with the extra header merged over it}.
  static nlohmann::json packageMetadataWithExtHeadersData(const nlohmann::json& extHeadersData);

  // Each row's "context" parsed; one that does not parse is left out with "analytics_init_warn3".
  // Null for no rows.
  static nlohmann::json buildErrors(const StoreRows& rows);
  // {"ekv": [{session id: [event, ...]}, ...], "gkv": ...} by the rows' "type"; events keep the
  // rows' order within a session. Null for no rows.
  static nlohmann::json buildEvents(const StoreRows& rows);
  // {"sessions": [...]}, one dictionary a row in row order (the key absent when none was made);
  // null for no rows.
  static nlohmann::json buildSessions(const StoreRows& rows);
  // {"sessions": [...]}: each row's id, start time (as text) and parsed property; null for no rows.
  static nlohmann::json buildSessionStarts(const StoreRows& rows);
  // "sdk_version", "vertical_type", "wrapper_type", "wrapper_version", "secret" (MD5 of
  // "asecret"), "$pr_ve", "$ud_da", "pro_ver", "$ekv_wl_ver", "$ekv_bl_ver", each as it applies.
  static nlohmann::json buildHeaders();

  // The previous version: the imprint's "pr_ve", else the cached "OLAppPreVersion", else "0"
  // (then cached).
  static std::string preVersionString();
  // Its date: the imprint's "ud_da", else the cached "OLAppPreVersionDate", else today (then
  // cached).
  static std::string preVersionDateString();
  // Today on the device, "yyyy-MM-dd" (the calendar year).
  static std::string generateNewPreVersionDate();
  static std::string preVersionStringInLocal();
  // Empty texts are ignored by both setters.
  static void setPreVersionStringInLocal(const std::string& version);
  static std::string preVersionDateStringInLocal();
  static void setPreVersionDateStringInLocal(const std::string& date);
  static std::string preVersionStringInImprint();
  static std::string preVersionDateStringInImprint();
};

}  // namespace olanalytics
