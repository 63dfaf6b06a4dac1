/*
 * Starts the library once per library context and passes the application's switches on to the
 * settings cache and the optional modules. initWithAppkey refreshes the server's data-collection
 * switches on each call with a key, then runs startUp behind a once guard. startUp fills in the
 * upload parts, records key and channel, queues the core events and starts the modules. Modules
 * are reached by class and selector name, so the library links without them and a missing one is
 * passed over. The settings cache is the state shared with the rest of the library.
 */
#include "OLCommon/OLConfigure.h"

#include <algorithm>
#include <array>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLModuleManager.h"
#include "OLCommon/OLUcDB.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/internal/ModuleNames.h"
#include "OLCommon/internal/ModuleProbe.h"
#include "OLCommon/network/OLSLNetworkWork.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/dispatch/Queue.h"
#include "platform/objc/LoadHook.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

// Matched by content and case: "Unity" is accepted, "unity" is not.
constexpr std::array<const char*, 9> kWrapperTypes = {"native", "Cocos2d-x", "Cocos2d-x_lua", "Unity", "react-native",
                                                     "phonegap", "weex",      "hybrid",        "flutter"};

const objc::LoadHook kOLConfigureLoad([] {
  sdk_log_register_component(kLogComponentCommon, kCommonLogPrefix, kLibraryVersion);
  sdk_log_set_gate(false);
});

void logCommon(unsigned flag, const LogKey& key) { logKeyed(kLogComponentCommon, flag, key); }

// Calls a class method of an optional module by name, when the module is there.
void callModule(const char* className, const char* selector, const objc::Arguments& arguments) {
  if (std::shared_ptr<const objc::Class> module = objc::lookUpClass(className)) OLUtils::invoke(module, selector, arguments);
}

// The social-sharing module's shared manager, when the module has one.
std::shared_ptr<objc::Object> socialSharingManager() {
  // Both the class and its manager selector must exist; otherwise the result is null, which
  // startUp and setLogEnabled take as no module to configure.
  std::shared_ptr<const objc::Class> module = objc::lookUpClass(internal::kSocialSharingClass);
  if (!module || !module->respondsToSelector(internal::kSocialSharingManagerSelector)) return nullptr;
  return OLUtils::performClass(internal::kSocialSharingClass, internal::kSocialSharingManagerSelector).object();
}

// The delegate is always null. The settings object is null too when its class is missing, and the
// module is then still started, without the setting made here.
void startRemoteConfiguration() {
  std::shared_ptr<objc::Object> settings;
  if (std::shared_ptr<const objc::Class> settingsClass = objc::lookUpClass(internal::kRemoteConfigSettingsClass)) {
    settings = settingsClass->makeInstance();
    OLUtils::reflectObject(settings, "setActivateAfterFetch:", {false});
  }
  callModule(internal::kRemoteConfigClass, "remoteConfigWithDelegate:withConfigSettings:", {nullptr, settings});
}

void startABTesting(const std::string& appKey) {
  if (!objc::lookUpClass(internal::kABTestingClass)) return;
  // The warning does not stop the start: A/B testing is initialised even when the automatic event
  // binding class is present.
  if (objc::lookUpClass(internal::kAutoEventBindingClass)) logCommon(kLogFlagWarning, "common_init_warn3");
  callModule(internal::kABTestingClass, "initWithAppkey:", {appKey});
}

// Registers for one location fix; the fix itself is the location module's work.
void startLocation() {
  // Queued on the main queue, so that when startUp itself runs on the main thread the location
  // class is loaded only after it has returned.
  dispatch::Queue::main()->async([] {
    if (!OLModuleManager::loadModuleClass(internal::kLocationClass)) return;
    // The callback ignores its arguments and returns an empty value, as nothing here uses the fix.
    OLUtils::performClass(internal::kLocationClass, "registerOnceBlock:",
                          objc::Block([](const objc::Arguments&) -> objc::Value { return {}; }));
  });
}

// Compares the key with the one stored by an earlier launch. The same key writes nothing, a first
// key is stored silently, and a different one ("A" stored, "B" given) logs a warning and replaces
// it.
void keepAppKey(const std::string& appKey) {
  const std::string stored = OLConfigureCache::textWithKey(internal::kAppKeyKey).value_or("");
  if (stored == appKey) return;
  if (!stored.empty()) logCommon(kLogFlagWarning, "common_init_warn1");
  OLConfigureCache::setObject(appKey, internal::kAppKeyKey);
}

void startUp(LibraryContext& library, const std::string& appKey, const std::string& channel) {
  // A builder or upload maker set beforehand is kept; defaults fill only empty places. Both are in
  // place before the first event is sent and before a flush can ask for the maker.
  if (!library.envelopeBuilder()) library.setEnvelopeBuilder(OLEnvelopeBuild::envelopeBuilding());
  if (!library.statelessUploadMaker()) library.setStatelessUploadMaker(OLSLNetworkWork::uploadMaker());
  OLConfigureCache& cache = library.configureCache();
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_init_debug1", kLibraryVersion);
  callModule(internal::kCrashReportingClass, internal::kCrashReportingStartSelector, {appKey, channel});
  OLWorkDispatch::sendEvent({}, kEventDeviceIdentifier, nullptr);
  keepAppKey(appKey);
  // This sets the key in memory only; keepAppKey wrote the persistent copy, which the cache's
  // constructor reads at the next launch.
  cache.setAppkey(appKey);
  // An empty channel leaves the cache's present one, by default "App Store", and is only warned
  // about.
  if (!channel.empty()) {
    cache.setChannel(channel);
  } else {
    logCommon(kLogFlagWarning, "common_init_warn2");
  }
  logCommon(kLogFlagInfo, "common_init_info1");
  // Read before the activation event is sent, so that one answer governs both location and device
  // information below. A launch that starts out unactivated skips both, even if activation
  // completes meanwhile.
  const bool activated = internal::isActivated();
  // Opened at each launch, online or not, so that a damaged upload cache is replaced at once.
  OLUcDB::sharedInstance().openDB();
  OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
  internal::probeOptionalModules(cache);
  startRemoteConfiguration();
  // The name is inverted: aEnabled is true while analytics is switched off, so the session starts
  // only when it is false.
  if (!cache.aEnabled()) OLUtils::performClass(internal::kAnalyticsSessionClass, "startAnalyticsWithAppkey:", appKey);
  OLUtils::performClass(internal::kVisualTrackingClass, "startWithAppkey:", appKey);
  if (std::shared_ptr<objc::Object> sharing = socialSharingManager()) {
    OLUtils::reflectObject(sharing, internal::kSocialSharingAppKeySelector, {appKey});
  }
  OLUtils::performClass(internal::kPushClass, "startWithAppkey:", appKey);
  startABTesting(appKey);
  // Location needs the server's permission as well as an earlier activation. The permission is
  // current because initWithAppkey refreshed the switches before calling startUp.
  if (OLConfigManager::isValidField("inner_lbs") && activated) startLocation();
  if (activated) OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
}

}  // namespace

void OLConfigure::initWithAppkey(const std::string& appKey, const std::string& channel) {
  // Returning before the once guard leaves it unused, so a later call with a key can still start
  // the library.
  if (appKey.empty()) {
    logCommon(kLogFlagError, "common_init_error1");
    return;
  }
  LibraryContext& library = LibraryContext::current();
  // Stands outside the guard so that repeated calls refresh the switches too, and ahead of it so
  // that startUp sees the new ones.
  library.configManager().updateServerConfig();
  // Key and channel of later calls are ignored once this has completed. The guard belongs to the
  // library context, not to the process. If startUp throws, std::call_once leaves the guard open
  // and the next call tries again.
  std::call_once(library.onceGuards().startUp, [&] { startUp(library, appKey, channel); });
}

// Sets the library's own log level, keeps the switch in the cache and hands it to the modules
// present. It does not depend on initWithAppkey having run.
void OLConfigure::setLogEnabled(bool enabled) {
  sdk_log_register_component(kLogComponentCommon, kCommonLogPrefix, kLibraryVersion);
  sdk_log_set_component_level(kLogComponentCommon, enabled ? kLogLevelAll : kLogLevelNone);
  callModule(internal::kCrashReportingClass, internal::kCrashReportingLogSelector, {enabled});
  OLConfigureCache& cache = OLConfigureCache::sharedInstance();
  cache.setLogEnabled(enabled);
  if (std::shared_ptr<objc::Object> sharing = socialSharingManager()) {
    OLUtils::reflectObject(sharing, internal::kSocialSharingLogSelector, {enabled});
  }
  // The analytics switch is read at this moment; while analytics is off, its module is not told of
  // the log setting.
  if (!cache.aEnabled()) callModule(internal::kAnalyticsClass, "setLogEnabled:", {enabled});
  callModule(internal::kPushClass, "setLogEnabled:", {enabled});
  callModule(internal::kABTestingClass, internal::kABTestingLogSelector, {enabled});
}

void OLConfigure::setEncryptEnabled(bool enabled) { OLConfigureCache::sharedInstance().setEncryptEnabled(enabled); }

// Negated because the cache keeps the opposite sense: setAnalyticsEnabled(false) stores true.
void OLConfigure::setAnalyticsEnabled(bool enabled) { OLConfigureCache::sharedInstance().setAEnabled(!enabled); }

std::optional<std::string> OLConfigure::olidString() { return imprintProperty("olid"); }

std::string OLConfigure::getOstrelToken() { return imprintProperty("ztoken").value_or(""); }

std::string OLConfigure::deviceIDForIntegration() { return OLUtils::openUDIDString(); }

bool OLConfigure::setWraperType(const std::string& type, const std::string& version) {
  // An unknown type returns before either setter runs, so type and version stay as they were.
  if (type.empty() || std::find(kWrapperTypes.begin(), kWrapperTypes.end(), type) == kWrapperTypes.end()) return false;
  OLConfigureCache& cache = OLConfigureCache::sharedInstance();
  // An empty version leaves the one already kept.
  if (!version.empty()) cache.setWraperVersion(version);
  cache.setWraperType(type);
  return true;
}

}  // namespace olcommon
