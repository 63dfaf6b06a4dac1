#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/EventArguments.h"
#include "platform/foundation/NotificationCenter.h"

namespace objc {
class Object;
}

namespace olanalytics {

// The analytics entry point: page views, custom and timed events, profiles and settings. Each call
// checks what it cheaply can and hands the work on: events and pages reach the engine on the
// library's work queue and are stored in "ua.db". A refused call writes one keyed line through the
// library's log bridge and reports nothing. Any thread.
//
//   olanalytics::Metrova::beginLogPageView("首页");
//   olanalytics::Metrova::event("homePageClickEvent", std::string("block_ads"));
class Metrova {
 public:
  Metrova() = delete;

  static constexpr const char* kVersion = "7.2.5";
  // The analytics log component's name.
  static constexpr const char* kLogPrefix = "OstrelAnalytics";

  // "7.2.5".
  static std::string getVersion();
  // An empty key logs "analytics_init_error19". Sets the scenario type each time; starts the
  // session once per process.
  static void startWithAppkey(const std::string& appkey);
  static void startSession(const foundation::Notification* notification);
  static void setScenarioType(std::uint64_t type);
  // Does nothing: the version comes from the bundle.
  static void setAppVersion(const std::string& version);
  // Cached under "asecret"; an empty one is ignored.
  static void setSecret(const std::string& secret);
  // Each ignored when empty.
  static void setWrapperType(const std::string& type, const std::string& version);
  // Announces the analytics log component; all levels when on, none when off.
  static void setLogEnabled(bool enabled);
  // The first call decides for the process; later ones log "analytics_init_warn28".
  static void setAutoPageEnabled(bool enabled);
  // The page shown now; nothing while none is.
  static std::optional<std::string> getPageView();
  // The position for the next session row; a coordinate of exactly 0 logs "analytics_init_error1".
  static void setLatitude(double latitude, double longitude);
  // The coordinate of a runtime location object ("CLLocation").
  static void setLocation(const std::shared_ptr<objc::Object>& location);

  static void logPageView(const std::string& pageName, std::int32_t seconds);
  // An empty (or only white space) name is rejected with "analytics_init_error52".
  static void beginLogPageView(const std::string& pageName);
  static void endLogPageView(const std::string& pageName);

  // An event id that is empty or only white space ("analytics_init_error71"), the reserved
  // "_$!deep_link" ("analytics_init_error17") or longer than 128 UTF-8 bytes
  // ("analytics_init_error40") drops the event; so does a label longer than 256 bytes
  // ("analytics_init_error72"), or attributes that do not pass their checks.
  static void event(const std::string& eventId);
  static void event(const std::string& eventId, const std::string& label);
  static void event(const std::string& eventId, const char* label) { event(eventId, std::string(label)); }
  static void event(const std::string& eventId, const nlohmann::json& attributes);
  static void event(const std::string& eventId, const nlohmann::json& attributes, std::int32_t counter);
  // Durations from 1 to 7,199,999 ms; others log "analytics_init_error70".
  static void event(const std::string& eventId, Durations durations);
  static void event(const std::string& eventId, const std::string& label, Durations durations);
  static void event(const std::string& eventId, const nlohmann::json& attributes, Durations durations);
  static void beginEvent(const std::string& eventId);
  static void endEvent(const std::string& eventId);
  static void beginEvent(const std::string& eventId, const std::string& label);
  static void endEvent(const std::string& eventId, const std::string& label);
  static void beginEvent(const std::string& eventId, const std::string& primarykey, const nlohmann::json& attributes);
  static void endEvent(const std::string& eventId, PrimaryKey primarykey);

  // A signed-in user, with the provider "_adhoc" when none is given.
  static void profileSignInWithPUID(const std::string& puid);
  static void profileSignInWithPUID(const std::string& puid, const std::string& provider);
  static void profileSignOff();

  // Pre-properties, kept across launches and recorded with each session (OLAAttribute.h): at most
  // ten, texts and numbers.
  static void registerPreProperties(const nlohmann::json& properties);
  static void unregisterPreProperty(const std::string& key);
  static nlohmann::json getPreProperties();
  static void clearPreProperties();
  // Event ids marked "$st_fl" the first time each occurs; at most five set here.
  static void setFirstLaunchEvent(const nlohmann::json& eventIds);

  static bool isJailbroken();
};

}  // namespace olanalytics
