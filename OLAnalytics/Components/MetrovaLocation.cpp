/*
 * Keeps one position per library context as a single value behind a mutex: a set replaces the
 * whole fix, a getter reads from a copy, and a take copies and clears it in one locked step. Zero
 * doubles as the mark for "no position", so the refusal in the setter and the test in the take
 * rely on each other.
 */
#include "OLAnalytics/Components/MetrovaLocation.h"

#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLocation.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics {

MetrovaLocation& MetrovaLocation::sharedInstance() {
  return olcommon::LibraryContext::current().slot<MetrovaLocation>();
}

void MetrovaLocation::setLatitude(double latitude, double longitude) {
  if (latitude == 0 || longitude == 0) {
    internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error1");
    return;
  }
  MetrovaLocation& shared = sharedInstance();
  const auto now = static_cast<double>(olcommon::OLUtils::UTCIntervalMS());
  std::lock_guard lock(shared.mutex_);
  shared.fix_ = {latitude, longitude, now};
}

void MetrovaLocation::setLocation(const std::shared_ptr<objc::Object>& location) {
  const olcommon::OLLocation::Coordinate coordinate = olcommon::OLLocation::olCoordinateWithLocation(location);
  setLatitude(coordinate.latitude, coordinate.longitude);
}

std::optional<MetrovaLocation::Fix> MetrovaLocation::takeFix() {
  MetrovaLocation& shared = sharedInstance();
  std::lock_guard lock(shared.mutex_);
  if (shared.fix_.latitude == 0 || shared.fix_.longitude == 0) return std::nullopt;
  // Read and reset share one lock, so two takers cannot both get the same fix.
  return std::exchange(shared.fix_, Fix{});
}

MetrovaLocation::Fix MetrovaLocation::fix() const {
  std::lock_guard lock(mutex_);
  return fix_;
}

// Each getter locks on its own, so calls in a row can mix two fixes when a set falls between them.
double MetrovaLocation::latitude() const { return fix().latitude; }
double MetrovaLocation::longitude() const { return fix().longitude; }
double MetrovaLocation::gps_time() const { return fix().gps_time; }

}  // namespace olanalytics
