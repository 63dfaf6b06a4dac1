/*
 * Forwards the public static calls to the classes that do the work: sessions and profiles to
 * MetrovaSession, events and pages to MetrovaEvent, pre-properties to OLAAttribute, app settings
 * to MetrovaApp. Two process-wide guards live in internal::analyticsLayer(): publicStart lets one
 * start through, and autoPageSettingMade lets one automatic-page setting through. Little is
 * decided here: an empty app key, empty settings and durations out of range stop in this layer,
 * while event ids, labels and attributes are passed on unchecked for MetrovaEvent to judge.
 */
#include "OLAnalytics/Metrova.h"

#include "OLAnalytics/Components/MetrovaEvent.h"
#include "OLAnalytics/Components/MetrovaLocation.h"
#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/objc/Registry.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;

// The longest duration accepted, inclusive. The refusal logs this value plus one, so the 7200000
// in the log line is the first duration that is too long.
constexpr std::int32_t kLongestDuration = 7199999;

// A duration from 1 to 7,199,999 ms; else the event is refused.
bool validDuration(const std::string& eventId, Durations durations) {
  // One unsigned comparison tests both ends, because subtracting 1 wraps zero and negatives to
  // huge values. 1 becomes 0 and passes, 7199999 becomes 7199998 and passes, 7200000 becomes
  // 7199999 and fails, 0 becomes 4294967295 and fails. The casts come before the subtraction, so
  // the smallest negative value cannot overflow a signed integer.
  if (static_cast<std::uint32_t>(durations.milliseconds) - 1u < static_cast<std::uint32_t>(kLongestDuration)) return true;
  logAnalytics(olcommon::kLogFlagError, "analytics_init_error70", eventId, kLongestDuration + 1);
  return false;
}

}  // namespace

std::string Metrova::getVersion() { return kVersion; }

void Metrova::startWithAppkey(const std::string& appkey) {
  // Returns before publicStart is touched, so a call with an empty key does not use up the one
  // start and a later call with a real key still works.
  if (appkey.empty()) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error19");
    return;
  }
  // Runs on each call with a key, outside the once-guard, and so replaces a type set earlier
  // through setScenarioType. The type is 1 while the game-analytics class is registered with the
  // runtime, else 0.
  setScenarioType(objc::lookUpClass(olcommon::internal::kGameAnalyticsClass) ? 1 : 0);
  // The first non-empty key wins; a later call with another key starts nothing. The lambda may
  // capture the key by reference because call_once runs it before returning.
  std::call_once(internal::analyticsLayer().publicStart, [&] { MetrovaSession::startWithAppkey(appkey); });
}

// Does not go through publicStart, so it neither uses up the single start nor is limited by it.
// The pointer is handed on as it is, null included.
void Metrova::startSession(const foundation::Notification* notification) {
  MetrovaSession::sharedInstance().appActivate(notification);
}

void Metrova::setScenarioType(std::uint64_t type) { MetrovaSession::setScenarioType(type); }

void Metrova::setAppVersion(const std::string&) {}

void Metrova::setSecret(const std::string& secret) {
  if (!olcommon::OLUtils::isEmptyString(secret)) olcommon::OLConfigureCache::setObject(secret, "asecret");
}

void Metrova::setWrapperType(const std::string& type, const std::string& version) {
  MetrovaApp& app = MetrovaApp::sharedInstance();
  // The two values are tested separately, so ("flutter", "") sets the type and leaves the stored
  // version as it was.
  if (!olcommon::OLUtils::isEmptyString(type)) app.setWrapperType(type);
  if (!olcommon::OLUtils::isEmptyString(version)) app.setWrapperVersion(version);
}

void Metrova::setLogEnabled(bool enabled) {
  olcommon::sdk_log_register_component(olcommon::kLogComponentAnalytics, kLogPrefix, olcommon::kLibraryVersion);
  olcommon::sdk_log_set_component_level(olcommon::kLogComponentAnalytics,
                                        enabled ? olcommon::kLogLevelAll : olcommon::kLogLevelNone);
}

void Metrova::setAutoPageEnabled(bool enabled) {
  // The exchange reads and sets the flag in one step, so of several threads calling at once just
  // one sees false and goes on to apply its value. A first call with false also uses up the
  // setting.
  if (internal::analyticsLayer().autoPageSettingMade.exchange(true)) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn28");
    return;
  }
  logAnalytics(olcommon::kLogFlagInfo, "analytics_init_info15", enabled ? "YES" : "NO");
  MetrovaApp::sharedInstance().setAutoPageEnabled(enabled);
}

std::optional<std::string> Metrova::getPageView() {
  std::string page = MetrovaApp::sharedInstance().pageView();
  // MetrovaApp reports "no page" as an empty string, which becomes nullopt here so that callers
  // need not know that convention.
  if (page.empty()) return std::nullopt;
  return page;
}

void Metrova::setLatitude(double latitude, double longitude) { MetrovaLocation::setLatitude(latitude, longitude); }

void Metrova::setLocation(const std::shared_ptr<objc::Object>& location) { MetrovaLocation::setLocation(location); }

void Metrova::logPageView(const std::string& pageName, std::int32_t seconds) {
  MetrovaEvent::logPageView(pageName, seconds);
}

void Metrova::beginLogPageView(const std::string& pageName) { MetrovaEvent::beginLogPageView(pageName); }

void Metrova::endLogPageView(const std::string& pageName) { MetrovaEvent::endLogPageView(pageName); }

void Metrova::event(const std::string& eventId) { MetrovaEvent::event(eventId); }

void Metrova::event(const std::string& eventId, const std::string& label) { MetrovaEvent::event(eventId, label); }

void Metrova::event(const std::string& eventId, const nlohmann::json& attributes) {
  MetrovaEvent::event(eventId, attributes);
}

void Metrova::event(const std::string& eventId, const nlohmann::json& attributes, std::int32_t counter) {
  // The counter overload is a different operation in MetrovaEvent, not a plain event with one more
  // attribute.
  MetrovaEvent::eventCalculation(eventId, attributes, counter);
}

void Metrova::event(const std::string& eventId, Durations durations) {
  if (validDuration(eventId, durations)) MetrovaEvent::event(eventId, durations);
}

void Metrova::event(const std::string& eventId, const std::string& label, Durations durations) {
  if (validDuration(eventId, durations)) MetrovaEvent::event(eventId, label, durations);
}

void Metrova::event(const std::string& eventId, const nlohmann::json& attributes, Durations durations) {
  if (validDuration(eventId, durations)) MetrovaEvent::event(eventId, attributes, durations);
}

void Metrova::beginEvent(const std::string& eventId) { MetrovaEvent::beginEvent(eventId); }

void Metrova::endEvent(const std::string& eventId) { MetrovaEvent::endEvent(eventId); }

void Metrova::beginEvent(const std::string& eventId, const std::string& label) {
  MetrovaEvent::beginEvent(eventId, label);
}

void Metrova::endEvent(const std::string& eventId, const std::string& label) { MetrovaEvent::endEvent(eventId, label); }

// The primary key can be a plain string here because the attributes tell this overload apart.
// Ending the same event needs the PrimaryKey wrapper, since two plain strings select the label
// overload of endEvent.
void Metrova::beginEvent(const std::string& eventId, const std::string& primarykey, const nlohmann::json& attributes) {
  MetrovaEvent::beginEvent(eventId, primarykey, attributes);
}

void Metrova::endEvent(const std::string& eventId, PrimaryKey primarykey) {
  MetrovaEvent::endEvent(eventId, std::move(primarykey));
}

void Metrova::profileSignInWithPUID(const std::string& puid) { MetrovaSession::profileSignInPUID(puid); }

void Metrova::profileSignInWithPUID(const std::string& puid, const std::string& provider) {
  MetrovaSession::profileSignInPUID(puid, provider);
}

void Metrova::profileSignOff() { MetrovaSession::profileSignOff(); }

void Metrova::registerPreProperties(const nlohmann::json& properties) {
  OLAAttribute::sharedInstance().registerPreProperties(properties);
}

void Metrova::unregisterPreProperty(const std::string& key) { OLAAttribute::sharedInstance().unregisterPreProperty(key); }

// Returned by value: editing the result changes nothing that is stored, so changes have to go
// through registerPreProperties.
nlohmann::json Metrova::getPreProperties() { return OLAAttribute::sharedInstance().getPreProperties(); }

void Metrova::clearPreProperties() { OLAAttribute::sharedInstance().clearPreProperties(); }

void Metrova::setFirstLaunchEvent(const nlohmann::json& eventIds) {
  OLAAttribute::sharedInstance().setFirstLaunchEvent(eventIds);
}

bool Metrova::isJailbroken() { return olcommon::OLUtils::isDeviceJailBreak(); }

}  // namespace olanalytics
