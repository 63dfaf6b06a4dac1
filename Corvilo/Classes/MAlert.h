#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

namespace corvilo {

// The prompt scheduler. The application reaches the shared instance during launch and passes its
// store identifier:
//
//   corvilo::MAlert::shared()->setup("1234567890");
//
// The instance registers itself for the application's notifications when it is made, so the rest
// happens on its own: once launching has finished it asks the store's lookup service for the
// newest published version (kept in the standard user defaults), and on every activation it may
// show the new-version card, then the remotely configured promotion card, each on its own
// schedule. Both are MCommonAlert cards presented over the top view controller; while one is on
// top, nothing else is shown.
//
// Remote presets: "S.RT.AppID" (the store identifier, else the one passed to setup),
// "S.UpdateAlert.GapDays", "S.UpdateAlert.Enabled", "S.UpdateAlert.Contents", and the launch
// counter "S.UpdateAlert.GapLaunch". Standard user defaults: "NewVersion.1", "TrackUrl.1",
// "ReleaseNote.1", "lastShowUpdateAlertTime" and "lastShowMarketAlertTime" (seconds since 1970).
// The lookup service's address is configuration (see internal/StoreAddress.h).
//
// Main thread only, like the notifications it follows.
class MAlert : public std::enable_shared_from_this<MAlert> {
 public:
  // The shared instance of the current device, made on first access there. The application's
  // process runs one device, so for it this is one instance for the life of the process.
  static std::shared_ptr<MAlert> shared();

  MAlert(const MAlert&) = delete;
  MAlert& operator=(const MAlert&) = delete;

  // The product's store identifier (decimal digits), replacing any earlier one.
  void setup(std::string appID);

  // Notification handlers.
  void appDidFinishLaunching();
  void didBecomeActive(const foundation::Notification& notification);
  void appDidEnterBackground(const foundation::Notification& notification);

  // Cards asking the user to grant a permission in the system's Settings; the button opens the
  // application's page there.
  void showEnablePushAlert();
  void showEnableAlbumAlert();
  void showEnableCameraAlert();
  void showEnableATTAlert();
  void showEnableMicAlert();
  // A card with any content; `action` runs when the button is tapped, before the card goes away.
  // Shows nothing while a card of the framework is on top.
  void showCustomAlert(std::optional<std::string> discountStr, std::shared_ptr<ui::Image> bgImage,
                       const std::string& title, const std::string& detail, const std::string& buttonTitle,
                       std::function<void()> action);

 private:
  MAlert();
  explicit MAlert(const std::optional<std::string>& lookupService);
  void registerForNotifications();

  void checkNewVersion();
  void showUpdateAlert();
  void showMarketAlert();

  // "S.RT.AppID", else the identifier given to setup.
  std::string storeIdentifier() const;
  void showPermissionAlert(const char* imageName, const char* titleKey, const char* detailKey);

  mutable std::mutex mutex_;
  std::string _appID;  // guarded by mutex_
  const std::string paramsAppIDKey = "S.RT.AppID";
  const std::string paramsUpdateGapDaysKey = "S.UpdateAlert.GapDays";
  const std::string paramsUpdateEnabledKey = "S.UpdateAlert.Enabled";
  const std::string paramsUpdateGapLaunchKey = "S.UpdateAlert.GapLaunch";
  const std::string paramsUpdateContentsKey = "S.UpdateAlert.Contents";
  // Formats: the product page takes the lower-cased country code and the store identifier, the
  // lookups take the store identifier (empty when no lookup service is configured).
  const std::string appStoreURL;
  const std::string appStoreURLGlobal;
  const std::string appStoreURLChina;
};

}  // namespace corvilo
