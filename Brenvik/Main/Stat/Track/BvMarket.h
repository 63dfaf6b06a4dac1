#pragma once

#include <memory>

namespace brenvik {

// Wires the application's outside-facing services once at launch.
class BvMarket {
 public:
  static BvMarket& shared();

  BvMarket(const BvMarket&) = delete;
  BvMarket& operator=(const BvMarket&) = delete;

  // The rating prompt with the store identifier and the preset of its gap in days, then the remote
  // preset store for this application version, then the analytics client library with the
  // application's key and the channel "App Store". Called once by the launch.
  void setupServices();

  // The launch registers these for the application's finished-launching and will-enter-foreground
  // notifications; neither does anything.
  void appDidFinishLaunching() {}
  void appWillEnterForeground() {}

 private:
  BvMarket() = default;
};

// The application's identifier in the platform's store.
inline constexpr const char* kStoreAppID = "1623049871";
// The preset that holds the rating prompt's gap in days.
inline constexpr const char* kRatingGapDaysPresetKey = "S.RT.GapDay";

}  // namespace brenvik
