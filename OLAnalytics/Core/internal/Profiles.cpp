/*
 * Changes the cached profile and, inside a running session, splits the session at that point.
 * Sign-in and sign-off each check whether there is anything to change, then either edit the cache
 * alone or pass the edit as a callback to the shared restart. The restart runs that callback
 * between the old session's report and the new session's records, so the order of its steps
 * decides which identity each of them carries.
 */
#include "OLAnalytics/Core/internal/Profiles.h"

#include <string>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/internal/CrashFacts.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLLogBridge.h"

namespace olanalytics::internal {
namespace {

using olcommon::OLConfigureCache;

constexpr const char* kProviderKey = "OLProfileProvider";
constexpr const char* kPuidKey = "OLProfilePUID";

// A missing or non-text field reads as empty, so the callers need no check of their own.
std::string profileField(const nlohmann::json& object, const char* key) {
  return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

}  // namespace

void Profiles::signIn(const nlohmann::json& object) {
  const std::string puid = profileField(object, kPuidKey);
  const std::string provider = profileField(object, kProviderKey);
  // Both must match: "user-1" with another provider is still a change. A key that is not cached
  // equals no text, not even an empty one.
  if (OLConfigureCache::textWithKey(kPuidKey) == puid && OLConfigureCache::textWithKey(kProviderKey) == provider) return;
  const auto cacheProfile = [&] {
    OLConfigureCache::setObject(provider, kProviderKey);
    OLConfigureCache::setObject(puid, kPuidKey);
  };
  if (MetrovaSession::sharedInstance().sessionStatus() != MetrovaSession::kNoSession && engine_.marloSessionBegin()) {
    restart(object, true, [&] {
      cacheProfile();
      CrashFacts::setProfile(puid, provider);
    });
  }
  cacheProfile();
}

void Profiles::signOff(const nlohmann::json& object) {
  // The puid alone decides; a provider cached without one is left as it is.
  if (!OLConfigureCache::objectWithKey(kPuidKey)) return;
  const auto removeProfile = [] {
    OLConfigureCache::removeObjectForKey(kProviderKey);
    OLConfigureCache::removeObjectForKey(kPuidKey);
  };
  // With no session there is nothing to close or report, so only the cache is edited and the crash
  // module is not told.
  if (MetrovaSession::sharedInstance().sessionStatus() == MetrovaSession::kNoSession) {
    removeProfile();
    return;
  }
  restart(object, false, [&] {
    removeProfile();
    CrashFacts::setProfile("", "");
  });
}

void Profiles::restart(const nlohmann::json& object, bool signIn, const std::function<void()>& profileChange) {
  MetrovaSession& session = MetrovaSession::sharedInstance();
  const std::string version = olcommon::OLHelper::appVersionString();
  engine_.stopSession(session.endSessionTime());
  engine_.saveAndCleanCache();
  if (signIn) engine_.takeState(object);
  engine_.sessionStarts().sessionStartForBegonia(nullptr, version, true, true);
  // Must come before profileChange(), because the report takes its user from the cache: at a
  // sign-in it goes out without the new profile, at a sign-off it still names the old one.
  const nlohmann::json data = engine_.ForceBuildReportData();
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if (builder && data.is_object() && data.contains("content")) {
    builder->maxDataSpace();
    const nlohmann::json result =
        engine_.report().buildEnvelope(*builder, data.value("header", nlohmann::json::object()), data["content"]);
    engine_.removeCacheData(result);
    olcommon::sdk_debug_log("profile change envelope: %@", jsonText(result));
  }
  profileChange();
  session.beginSessionTime();
  const std::string sid = engine_.sessionID();
  storeSucceeded(OLANTerminate::insertSessionTable(sid, std::to_string(static_cast<std::int64_t>(session.lastLaunchTime()))),
                 kStoreInsertFailed, OLUaDB::kSessionTable);
  if (!signIn) engine_.takeState(object);
  engine_.sessionStarts().sessionStartForBegonia(nullptr, version, true, false);
}

}  // namespace olanalytics::internal
