/*
 * Carries the application through launch and passes push events on. The launch prepares the rule
 * files and switch models, starts the market and push services, and only then builds the window
 * around the root tabs. Device tokens go to the push library through the object runtime, and
 * received payloads go to the remote-notification handler. The delegate's class is registered
 * under the same name that its constructor passes to the base.
 */
#include "Brenvik/AppDelegate.h"

#include "Brenvik/LaunchRepair.h"
#include "Brenvik/Main/Home/VC/BVListDataManager.h"
#include "Brenvik/Main/Stat/Track/BvMarket.h"
#include "Brenvik/RemoteNotificationAlert.h"
#include "Brenvik/RootTabs.h"
#include "Brenvik/RulesData.h"
#include "Brenvik/Util/ThemeColors.h"
#include "Notivo/Notivo.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/objc/Registry.h"
#include "platform/ui/ApplicationDelegateClass.h"

namespace brenvik {
namespace {

constexpr const char* kClassName = "AppDelegate";

const objc::ClassRegistrar kAppDelegateClass(ui::applicationDelegateClass(
    kClassName, {ui::kDidRegisterForRemoteNotificationsSelector, ui::kDidReceiveRemoteNotificationSelector,
                 ui::kDidReceiveRemoteNotificationWithCompletionSelector}));

// The registrations last as long as the device.
void observeApplicationForMarket() {
  // Called from within the launch itself: an observer added after the finish-launching
  // notification is posted would miss it.
  foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(ui::UIApplicationWillEnterForegroundNotification,
                     [](const foundation::Notification&) { BvMarket::shared().appWillEnterForeground(); });
  center.addObserver(ui::UIApplicationDidFinishLaunchingNotification,
                     [](const foundation::Notification&) { BvMarket::shared().appDidFinishLaunching(); });
}

// Registers for push with badge, sound and alert; an error is logged.
void setupOL(const ui::LaunchOptions& options) {
  notivo::NotivoRegisterEntity entity;
  // 7 is 1 + 2 + 4, the bits for badge, sound and alert.
  entity.setTypes(7);
  // A launch without options is passed on as a null JSON value, not as an empty object.
  notivo::Notivo::registerForRemoteNotificationsWithLaunchOptions(
      options.empty() ? nlohmann::json() : options, entity,
      [](bool, const std::optional<foundation::Error>& error) {
        if (error) hollin::LLog(error->localizedDescription);
      });
}

}  // namespace

AppDelegate::AppDelegate() : ui::ApplicationDelegate(kClassName) {}

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) {
  removeInterruptedWrites();
  initRulesData();
  repairStaleRuleOutputs();
  observeApplicationForMarket();
  BvMarket::shared().setupServices();
  BVListDataManager::shared().buildSwitchModels();
  setupOL(options);
  // The member keeps the window alive after this method returns, and window() hands out the same
  // one.
  window_ = std::make_shared<ui::Window>();
  window_->setBackgroundColor(device::systemVersionAtLeast("13.0") ? ThemeColors::background()
                                                           : hollin::UIColor(0xFFFFFF, 1.0));
  window_->setRootViewController(buildRootTabs());
  window_->makeKeyAndVisible();
  return true;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application,
                                                                   const std::vector<uint8_t>& deviceToken) {
  // Class and method are found by name at run time, so the compiler will not notice if either is
  // renamed. The string is built from a byte range and keeps its length, so zero bytes in the
  // token survive.
  objc::performClassMethod("Notivo", "registerDeviceToken:",
                           {objc::Value::data(std::string(deviceToken.begin(), deviceToken.end()))});
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& application, const nlohmann::json& userInfo) {
  handleRemoteNotification(userInfo);
}

}  // namespace brenvik
