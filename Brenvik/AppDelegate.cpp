#include "Brenvik/AppDelegate.h"

#include "Brenvik/LaunchRepair.h"
#include "Brenvik/Main/Home/VC/BVListDataManager.h"
#include "Brenvik/Main/Stat/Track/BvMarket.h"
#include "Brenvik/RemoteNotificationAlert.h"
#include "Brenvik/RootTabs.h"
#include "Brenvik/RulesData.h"
#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/device/SystemVersion.h"

namespace brenvik {

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) {
  removeInterruptedWrites();
  initRulesData();
  repairStaleRuleOutputs();
  BvMarket::shared().setupServices();
  BVListDataManager::shared().buildSwitchModels();
  window_ = std::make_shared<ui::Window>();
  window_->setBackgroundColor(device::systemVersionAtLeast("13.0") ? ThemeColors::background()
                                                           : hollin::UIColor(0xFFFFFF, 1.0));
  window_->setRootViewController(buildRootTabs());
  window_->makeKeyAndVisible();
  return true;
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& application, const nlohmann::json& userInfo) {
  handleRemoteNotification(userInfo);
}

}  // namespace brenvik
