#include "Brenvik/Main/Stat/Track/BvMarket.h"

#include <string>

#include "Corvilo/Classes/MAlert.h"
#include "OLCommon/OLConfigure.h"
#include "platform/Hollin/Preset.h"
#include "platform/Hollin/RT.h"
#include "platform/Hollin/Util.h"

namespace brenvik {
namespace {

constexpr const char* kPresetAccessId = "q7wren2lupo9tavk";
constexpr const char* kPresetAccessKey = "h3mobzt8rikune5d";
constexpr const char* kPresetRegion = "oss-cn-hongkong";
constexpr const char* kAnalyticsAppKey = "5e9c0b27d4f81a3c6b70e2d9";
constexpr const char* kAnalyticsChannel = "App Store";

// "Quellary/2.1.0/fontopo.otf" for version 2.1.0.
std::string presetObjectPath() { return "Quellary/" + hollin::Util::appVersion() + "/fontopo.otf"; }

}  // namespace

BvMarket& BvMarket::shared() {
  static BvMarket market;
  return market;
}

void BvMarket::setupServices() {
  // The featured-apps list subscribes to preset updates here, first.
  hollin::RT::shared().setup(kStoreAppID, kRatingGapDaysPresetKey);
  corvilo::MAlert::shared()->setup(kStoreAppID);
  hollin::JSON::setupPMs(kPresetAccessId, kPresetAccessKey, kPresetRegion, presetObjectPath());
  olcommon::OLConfigure::initWithAppkey(kAnalyticsAppKey, kAnalyticsChannel);
}

}  // namespace brenvik
