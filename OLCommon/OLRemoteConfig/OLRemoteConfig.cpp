/*
 * Makes and switches the one shared remote configuration instance, loads its stored values and
 * passes its notices to the delegate. Setting up reads the defaults, then the active reply, then
 * the ready one, and only then listens for new imprints. Two flags record the switch: setUp in the
 * context's layer, which gates class operations, and isActivateRemoteConfig_ in the instance,
 * which filters out repeated set-up calls. mutex_ guards the values and is not held while the
 * store, the observer manager or the delegate is called.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"

#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReport.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigReply.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Log.h"

namespace olcommon {

std::shared_ptr<OLRemoteConfig> OLRemoteConfig::remoteConfigWithDelegate(std::weak_ptr<OLRemoteConfigDelegate> delegate,
                                                                         std::optional<OLRemoteConfigSettings> settings) {
  internal::RemoteConfigLayer& layer = LibraryContext::current().remoteConfigLayer();
  std::shared_ptr<OLRemoteConfig> made;
  {
    std::lock_guard lock(layer.facadeMutex);
    if (layer.facade) return layer.facade;
    made = std::make_shared<OLRemoteConfig>(std::move(delegate), std::move(settings));
    // Published before initConfig runs, so a class operation called back from within it finds this
    // instance instead of making a second. Another thread may therefore get the instance while its
    // stored values are still loading.
    layer.facade = made;
  }
  // Outside the lock: the delegate and the imprint registry may reach the class operations again.
  if (layer.setUp) made->initConfig();
  return made;
}

std::shared_ptr<OLRemoteConfig> OLRemoteConfig::remoteConfig() { return remoteConfigWithDelegate({}, std::nullopt); }

void OLRemoteConfig::sharedFetchWithCompletionHandler(FetchHandler handler) {
  remoteConfig()->fetchWithCompletionHandler(std::move(handler));
}

void OLRemoteConfig::sharedFetchAndActivateWithCompletionHandler(FetchHandler handler) {
  remoteConfig()->fetchAndActivateWithCompletionHandler(std::move(handler));
}

void OLRemoteConfig::sharedActivateWithCompletionHandler(ActivateHandler handler) {
  // When refused, the handler is dropped without a call; the log line is the only sign.
  if (!isSetupRemoteConfig()) return;
  OLRemoteConfigABReport::getReportQueue()->async([shared = remoteConfig(), handler = std::move(handler)]() mutable {
    shared->activateWithCompletionHandler(std::move(handler));
  });
}

nlohmann::json OLRemoteConfig::sharedConfigValueForKey(const nlohmann::json& key) {
  if (!isSetupRemoteConfig()) return nullptr;
  return remoteConfig()->configValueForKey(key);
}

void OLRemoteConfig::sharedSetDefaults(const nlohmann::json& defaults) {
  if (isSetupRemoteConfig()) remoteConfig()->setDefaults(defaults);
}

void OLRemoteConfig::sharedSetDefaultsFromPlistFileName(const std::string& name) {
  if (isSetupRemoteConfig()) remoteConfig()->setDefaultsFromPlistFileName(name);
}

bool OLRemoteConfig::isSetupRemoteConfig() {
  // The layer's flag is read instead of the instance's, so asking does not make the instance.
  if (LibraryContext::current().remoteConfigLayer().setUp) return true;
  foundation::logLine(kSetupRefusal);
  return false;
}

void OLRemoteConfig::sharedSetupRemoteConfig(bool on) {
  // Set before remoteConfig(), which may make the instance and reads this flag. With on = true a
  // new instance is initialised there, and setupRemoteConfig(true) finds isActivateRemoteConfig_
  // already true and does nothing. With on = false it is made uninitialised, and
  // setupRemoteConfig(false) turns its flag from true to false and runs deinitConfig.
  LibraryContext::current().remoteConfigLayer().setUp = on;
  remoteConfig()->setupRemoteConfig(on);
}

OLRemoteConfig::OLRemoteConfig(std::weak_ptr<OLRemoteConfigDelegate> delegate,
                               std::optional<OLRemoteConfigSettings> settings)
    : delegate_(std::move(delegate)),
      configSettings_(settings.value_or(OLRemoteConfigSettings())),
      defaultsConfigDic_(nlohmann::json::object()) {
  // Takes the interval from the stored imprint; the switch it answers is not used here.
  // Registration has to wait for initConfig, since shared_from_this() does not work inside a
  // constructor.
  changeConfigSettings(OLEnvelopeBuild::imprintProperty(kImprintKey));
}

OLRemoteConfig::~OLRemoteConfig() = default;

void OLRemoteConfig::initConfig() {
  getDefaults();
  loadActiveAndNotify();
  checkReadyRemoteConfig();
  // Registered before the stored imprint is read below, so no imprint falls between the two. One
  // seen both ways does not start two fetches at once, as fetchIfDue skips a fetch already under
  // way.
  OLImprintObserverManager::sharedInstance().registerImprintKey(kImprintKey, shared_from_this());
  // An answer applied before the registration told nobody: its "ucc" is in the stored imprint.
  fetchIfDue(OLEnvelopeBuild::imprintProperty(kImprintKey));
  OLRemoteConfigABReport::shareInstance();
}

void OLRemoteConfig::deinitConfig() {
  {
    std::lock_guard lock(mutex_);
    defaultsConfigDic_ = nullptr;
    remoteConfigArr_.clear();
    remoteConfigIdentifier_ = 0;
  }
  OLImprintObserverManager::sharedInstance().unregisterImprintKey(kImprintKey, shared_from_this());
}

void OLRemoteConfig::setupRemoteConfig(bool on) {
  // Held through the whole change, so an initConfig and a deinitConfig from two threads cannot
  // interleave. mutex_ covers the flag alone, because both of them lock it again and one thread
  // cannot lock a std::mutex twice.
  std::lock_guard switching(switchMutex_);
  {
    std::lock_guard lock(mutex_);
    if (isActivateRemoteConfig_ == on) return;
    isActivateRemoteConfig_ = on;
  }
  if (on) {
    initConfig();
  } else {
    deinitConfig();
  }
}

void OLRemoteConfig::getDefaults() {
  std::optional<nlohmann::json> stored = OLRemoteConfigStore::shareInstance().getDefaultsConfig();
  std::lock_guard lock(mutex_);
  defaultsConfigDic_ = stored && stored->is_object() ? *stored : nlohmann::json::object();
}

void OLRemoteConfig::loadActiveAndNotify() {
  std::optional<nlohmann::json> active =
      OLRemoteConfigStore::shareInstance().getRemoteConfigUsingIdentifierWithActiveStatus(
          OLRemoteConfigStore::kActiveStatusActive);
  if (!active || !active->is_object()) {
    notify(Notice::activated, 0, std::nullopt, std::nullopt);
    return;
  }
  doProcessRemoteConfigData(*active);
  notify(Notice::activated, OLRemoteConfigStore::kActiveStatusActive, std::nullopt, internal::trackIdOf(*active));
}

void OLRemoteConfig::checkReadyRemoteConfig() {
  std::optional<nlohmann::json> ready =
      OLRemoteConfigStore::shareInstance().getRemoteConfigWithActiveStatus(OLRemoteConfigStore::kActiveStatusReady);
  if (!ready || !ready->is_object()) {
    notify(Notice::ready, 0, std::nullopt, std::nullopt);
    return;
  }
  // The ready notice always carries user info: a reply without a track id gives {"trackId": -1},
  // where the activated notice passes none.
  notify(Notice::ready, OLRemoteConfigStore::kActiveStatusReady, std::nullopt,
         internal::trackIdOf(*ready).value_or(nlohmann::json{{"trackId", -1}}));
  checkConfigSettingsAndActive();
}

void OLRemoteConfig::notify(Notice notice, long status, std::optional<foundation::Error> error,
                            std::optional<nlohmann::json> userInfo) const {
  // Locks the weak delegate on delivery, so a notice queued for a delegate that has since gone is
  // dropped.
  auto call = [notice, status](const std::weak_ptr<OLRemoteConfigDelegate>& weak,
                               const std::optional<foundation::Error>& error,
                               const std::optional<nlohmann::json>& userInfo) {
    std::shared_ptr<OLRemoteConfigDelegate> delegate = weak.lock();
    if (!delegate) return;
    switch (notice) {
      case Notice::fetched: return delegate->remoteConfigFetched(status, error, userInfo);
      case Notice::ready: return delegate->remoteConfigReady(status, error, userInfo);
      case Notice::activated: return delegate->remoteConfigActivated(status, error, userInfo);
    }
  };
  if (delegate_.expired()) return;
  std::shared_ptr<dispatch::Queue> main = dispatch::Queue::main();
  // On the main queue the delegate runs before notify returns, so a caller must not hold mutex_:
  // the delegate may call a getter such as configSettings(), which locks it.
  if (main->isCurrent()) return call(delegate_, error, userInfo);
  // Captures the weak delegate and not this, so the block may outlive the instance.
  main->async([call, weak = delegate_, error = std::move(error), userInfo = std::move(userInfo)] {
    call(weak, error, userInfo);
  });
}

OLRemoteConfigSettings OLRemoteConfig::configSettings() const {
  std::lock_guard lock(mutex_);
  return configSettings_;
}

bool OLRemoteConfig::isActivateRemoteConfig() const {
  std::lock_guard lock(mutex_);
  return isActivateRemoteConfig_;
}

nlohmann::json OLRemoteConfig::defaultsConfigDic() const {
  std::lock_guard lock(mutex_);
  return defaultsConfigDic_;
}

std::vector<OLRemoteConfigModel> OLRemoteConfig::remoteConfigArr() const {
  std::lock_guard lock(mutex_);
  return remoteConfigArr_;
}

double OLRemoteConfig::remoteConfigIdentifier() const {
  std::lock_guard lock(mutex_);
  return remoteConfigIdentifier_;
}

}  // namespace olcommon
