#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigDelegate.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigModel.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWork.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigSettings.h"
#include "OLCommon/package/OLImprintObserverManager.h"

namespace olcommon {

// Server-chosen key/value configuration. Values come from the defaults and from the active reply;
// a fetched reply is stored as ready (status 1) until activation makes the newest ready reply the
// active one (status 2). Reading an A/B experiment value reports its exposure.
//
// One shared instance per library. The core's start makes it by class name (OLRemoteConfig,
// OLRemoteConfigSettings); from then on each imprint whose "ucc" names a configuration whose reply
// is not stored yet starts a fetch on the A/B report queue, and so does the stored imprint when
// the instance is set up (an answer may have been applied before it listened). The configuration
// identifier is recorded only once its reply is stored: a failed fetch is tried again with the
// next imprint. The defaults, the active entries and their identifier share
// one lock; the delegate is held weakly and hears its notices on the main queue. Any thread.
class OLRemoteConfig : public OLImprintObserver, public std::enable_shared_from_this<OLRemoteConfig> {
 public:
  using FetchHandler = std::function<void(OLRemoteConfigRequestStatus status, std::optional<foundation::Error> error)>;
  using ActivateHandler = std::function<void(std::optional<foundation::Error> error)>;
  enum Source : int { kSourceRemote = 0, kSourceDefault = 1 };

  static constexpr const char* kImprintKey = "ucc";
  static constexpr const char* kIdentifierCacheKey = "OLRemoteConfigIdentifier";
  static constexpr const char* kSetupRefusal = "OLRemoteConfig error:you must be setup RemoteConfig to YES";

  // Class operations over the shared instance, made on first use (no delegate, default settings).
  // A later call of remoteConfigWithDelegate returns the existing instance unchanged.
  static std::shared_ptr<OLRemoteConfig> remoteConfigWithDelegate(std::weak_ptr<OLRemoteConfigDelegate> delegate,
                                                                  std::optional<OLRemoteConfigSettings> settings);
  static std::shared_ptr<OLRemoteConfig> remoteConfig();
  static void sharedFetchWithCompletionHandler(FetchHandler handler);
  static void sharedFetchAndActivateWithCompletionHandler(FetchHandler handler);
  // These five are refused while remote configuration is switched off; activation runs on the A/B
  // report queue.
  static void sharedActivateWithCompletionHandler(ActivateHandler handler);
  static nlohmann::json sharedConfigValueForKey(const nlohmann::json& key);
  static void sharedSetDefaults(const nlohmann::json& defaults);
  static void sharedSetDefaultsFromPlistFileName(const std::string& name);
  // Whether remote configuration is on; logs the refusal when it is not.
  static bool isSetupRemoteConfig();
  static void sharedSetupRemoteConfig(bool on);

  OLRemoteConfig(std::weak_ptr<OLRemoteConfigDelegate> delegate, std::optional<OLRemoteConfigSettings> settings);
  ~OLRemoteConfig() override;
  OLRemoteConfig(const OLRemoteConfig&) = delete;
  OLRemoteConfig& operator=(const OLRemoteConfig&) = delete;

  // Loads the defaults and the active reply, tells the delegate, registers for "ucc" and makes the
  // A/B reporter. deinitConfig forgets the values and the registration; nothing stored goes.
  void initConfig();
  void deinitConfig();
  void setupRemoteConfig(bool on);

  // "ucc" is "identifier@-@interval seconds@switch". Applies the interval (1 or more); answers
  // whether the switch is "1", false for a value of another form.
  bool changeConfigSettings(const std::optional<std::string>& value);
  // Whether the value names a configuration whose reply is not stored yet (any text that is not
  // four fields does). Records nothing.
  bool changeDuplicate(const std::optional<std::string>& value);
  void imprintObserveValueForImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                        const std::optional<std::string>& oldValue) override;

  // Fetches a reply and stores it as ready; the handler runs on the requests' callback queue.
  void fetchWithCompletionHandler(FetchHandler handler);
  // Fetches a reply and makes it active at once.
  void fetchAndActivateWithCompletionHandler(FetchHandler handler);
  // Makes the newest ready reply the active one; the handler runs on the main queue.
  void activateWithCompletionHandler(ActivateHandler handler);
  // Stores a reply object with the status; whether it was stored.
  bool processRemoteConfigData(const nlohmann::json& reply, int activeStatus);
  void doProcessRemoteConfigData(const nlohmann::json& reply);
  void checkConfigSettingsAndActive();

  // The active entry's value, else the default; null for neither or for a key that is no text.
  nlohmann::json configValueForKey(const nlohmann::json& key);
  nlohmann::json configValueForKey(const nlohmann::json& key, int source);
  nlohmann::json remoteValueForKey(const nlohmann::json& key);
  nlohmann::json defaultValueForKey(const nlohmann::json& key);

  // Checked (at most 400 keys, each a valid key), then kept and stored for this app version.
  void setDefaults(const nlohmann::json& defaults);
  void doSetDefaults(const nlohmann::json& defaults);
  // The dictionary of the main bundle's property-list file `name` (".plist" added unless it ends
  // so), XML or binary, taken as the defaults without the key checks. A missing file, or one that
  // holds no dictionary, sets nothing and logs a line.
  void setDefaultsFromPlistFileName(const std::string& name);

  std::shared_ptr<OLRemoteConfigDelegate> remoteConfigDelegate() const { return delegate_.lock(); }
  OLRemoteConfigSettings configSettings() const;
  bool isActivateRemoteConfig() const;
  nlohmann::json defaultsConfigDic() const;
  std::vector<OLRemoteConfigModel> remoteConfigArr() const;
  double remoteConfigIdentifier() const;

 private:
  enum class Notice { fetched, ready, activated };
  // `identifier`: the configuration identifier to record once the reply is stored.
  void runFetch(int activeStatus, FetchHandler handler, std::optional<std::string> identifier = std::nullopt);
  // Applies a "ucc" value and starts its fetch when one is due and not already under way.
  void fetchIfDue(const std::optional<std::string>& ucc);
  void getDefaults();
  // Loads the active reply with the highest identifier and tells the delegate.
  void loadActiveAndNotify();
  void checkReadyRemoteConfig();
  void notify(Notice notice, long status, std::optional<foundation::Error> error,
              std::optional<nlohmann::json> userInfo) const;

  const std::weak_ptr<OLRemoteConfigDelegate> delegate_;
  mutable std::mutex mutex_;
  bool isActivateRemoteConfig_ = true;            // guarded by mutex_
  OLRemoteConfigSettings configSettings_;         // guarded by mutex_
  nlohmann::json defaultsConfigDic_;              // guarded by mutex_; null after deinitConfig
  std::vector<OLRemoteConfigModel> remoteConfigArr_;  // guarded by mutex_
  double remoteConfigIdentifier_ = 0;             // guarded by mutex_
  std::optional<std::string> fetchingIdentifier_;  // guarded by mutex_; the fetch under way
  std::mutex switchMutex_;                        // one set-up change at a time
};

}  // namespace olcommon
