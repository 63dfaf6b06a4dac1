/*
 * Connects the application to its services at launch and supplies the featured apps as data or as
 * a view. setupServices() registers the preset observer, then passes identifiers and keys to the
 * libraries. The two featured-apps methods ask the shared SettingsFeaturedApps on each call, so
 * this class keeps no data of its own.
 */
#include "Brenvik/Main/Stat/Track/BvMarket.h"

#include <string>

#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedApps.h"
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppsView.h"
#include "Corvilo/Classes/MAlert.h"
#include "OLCommon/OLConfigure.h"
#include "platform/Hollin/Preset.h"
#include "platform/Hollin/RT.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvik {
namespace {

constexpr const char* kPresetAccessId = "q7wren2lupo9tavk";
constexpr const char* kPresetAccessKey = "h3mcsmg4ebhqmg3n";
constexpr const char* kPresetRegion = "oss-cn-hongkong";
constexpr const char* kAnalyticsAppKey = "5e5ec5bf9061e23ebb97e37f";
constexpr const char* kAnalyticsChannel = "App Store";

// "Quellary/2.1.0/fontopo.otf" for version 2.1.0.
std::string presetObjectPath() { return "Quellary/" + hollin::Util::appVersion() + "/fontopo.otf"; }

}  // namespace

BvMarket& BvMarket::shared() {
  // Constructed on the first call, which C++ makes thread-safe, and kept until the program ends.
  static BvMarket market;
  return market;
}

void BvMarket::setupServices() {
  // The observer captures a weak pointer, so it does not keep the object alive, and a notification
  // that comes after its release is ignored.
  std::weak_ptr<SettingsFeaturedApps> featuredApps = SettingsFeaturedApps::shared();
  foundation::NotificationCenter::defaultCenter().addObserver(hollin::JSONUpdatedNotification,
                                                              [featuredApps](const foundation::Notification&) {
                                                                if (auto apps = featuredApps.lock()) apps->jsonUpdated();
                                                              });
  hollin::RT::shared().setup(kStoreAppID, kRatingGapDaysPresetKey);
  corvilo::MAlert::shared()->setup(kStoreAppID);
  // Comes after the observer's registration, so an update announced from here on reaches the
  // featured apps.
  hollin::JSON::setupPMs(kPresetAccessId, kPresetAccessKey, kPresetRegion, presetObjectPath());
  olcommon::OLConfigure::initWithAppkey(kAnalyticsAppKey, kAnalyticsChannel);
}

std::vector<nlohmann::json> BvMarket::featuredApps() const { return SettingsFeaturedApps::shared()->apps(); }

std::shared_ptr<SettingsFeaturedAppsView> BvMarket::makeFeaturedAppsView(double width) const {
  auto view = std::make_shared<SettingsFeaturedAppsView>();
  SettingsFeaturedApps::shared()->applyPresetStyle(*view);
  // The height is asked for after the style is applied, so it is that of the list as it will be
  // shown.
  hollin::setSize(*view, {width, view->fittingHeight()});
  return view;
}

}  // namespace brenvik
