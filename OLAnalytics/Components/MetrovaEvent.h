#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/EventArguments.h"

namespace olanalytics {

// The work behind Metrova's event and page calls: each call becomes an argument dictionary, is
// checked (OLComCheckEvent), made into a record and sent to the engine with its dispatcher type.
// Events need an app key ("analytics_init_warn29" without one); pages do not, and while automatic
// page tracking is on the manual page calls only log "analytics_init_warn27". Labels and ids are
// texts, attributes dictionaries, durations milliseconds. Caller's thread; nothing is stored here.
class MetrovaEvent {
 public:
  MetrovaEvent() = delete;

  static void event(const std::string& eventId);
  // Not sent when the label is over 256 bytes.
  static void event(const std::string& eventId, const std::string& label);
  static void event(const std::string& eventId, Durations durations);
  static void event(const std::string& eventId, const std::string& label, Durations durations);
  static void event(const std::string& eventId, const nlohmann::json& attributes);
  static void event(const std::string& eventId, const nlohmann::json& attributes, Durations durations);
  // Game events ("gkv").
  static void gameEvent(const std::string& eventId, const nlohmann::json& attributes);
  static void gameEvent(const std::string& eventId, const nlohmann::json& attributes, Durations durations);
  static void eventCalculation(const std::string& eventId, const nlohmann::json& attributes, std::int32_t count);
  // Timed pairs: the newest begin with the same id and label (or primary key) is ended.
  static void beginEvent(const std::string& eventId);
  static void beginEvent(const std::string& eventId, const std::string& label);
  static void endEvent(const std::string& eventId);
  // The label is not checked here: an end only finds its begin.
  static void endEvent(const std::string& eventId, const std::string& label);
  static void beginEvent(const std::string& eventId, const std::string& primarykey, const nlohmann::json& attributes);
  static void endEvent(const std::string& eventId, PrimaryKey primarykey);

  // A page shown for `seconds` (268): a name and a positive time, else "analytics_init_error51".
  static void logPageView(const std::string& pageName, std::int32_t seconds);
  // A page begins (269): an empty name logs "analytics_init_error52".
  static void beginLogPageView(const std::string& pageName);
  // A page ends (270), whatever the name: an end the engine cannot pair changes nothing.
  static void endLogPageView(const std::string& pageName);

  // Record kinds of eventJobForBegonia.
  static constexpr int kGameEvent = 256;
  static constexpr int kCountEvent = 257;
  static constexpr int kCalculationEvent = 258;

  // The common sender: checks the app key, the id and the attributes of `arguments` ("attributes",
  // "du", "label", "count", "primaryKey"), makes the record of kind `flags` and sends it with
  // `etype`. `type` "deepLink" allows the deep-link attribute.
  static void eventJobForBegonia(const std::string& eventId, const nlohmann::json& arguments, int flags,
                                 std::int32_t etype, const std::string& type = "");

  // The second forms of the checks, with no caller in the app: an id check without the line for an
  // empty id, and the accepted attributes (a longer reserved list; a value of another kind is
  // logged and kept).
  static bool validEventID(const std::string& eventId);
  static std::optional<nlohmann::json> filterAttributes(const nlohmann::json& attributes, const std::string& type);
};

}  // namespace olanalytics
