#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

namespace brenvik {

class SettingsFeaturedAppsView;

// Wires the application's outside-facing services once at launch.
class BvMarket {
 public:
  static BvMarket& shared();

  BvMarket(const BvMarket&) = delete;
  BvMarket& operator=(const BvMarket&) = delete;

  // The featured apps' subscription to preset updates, the rating prompt with the store
  // identifier and the preset of its gap in days, the remote preset store for this application
  // version, then the analytics client library with the application's key and the channel
  // "App Store". Called once by the launch.
  void setupServices();

  // The launch registers these for the application's finished-launching and will-enter-foreground
  // notifications; neither does anything.
  void appDidFinishLaunching() {}
  void appWillEnterForeground() {}

  // The featured apps of the last lookup (SettingsFeaturedApps).
  std::vector<nlohmann::json> featuredApps() const;
  // A featured-apps list with the preset's style, `width` wide and tall enough for every app.
  std::shared_ptr<SettingsFeaturedAppsView> makeFeaturedAppsView(double width) const;

 private:
  BvMarket() = default;
};

// The application's identifier in the platform's store.
inline constexpr const char* kStoreAppID = "1623049871";
// The maker's support address, to which feedback mails go.
inline constexpr const char* kSupportMailAddress = "support@mirrowan.com";
// The maker's web host of the privacy policy and the user agreement.
inline constexpr const char* kDocumentsHost = "https://www.mirrowan.com";
// The preset that holds the rating prompt's gap in days.
inline constexpr const char* kRatingGapDaysPresetKey = "S.RT.GapDay";

}  // namespace brenvik
