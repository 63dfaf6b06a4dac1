#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace objc {
class Object;
}

namespace olanalytics {

// The last position the application gave, for the session row: the engine takes it when a
// session stops (takeFix), which clears it. One per library (sharedInstance); its three fields
// change together under one lock. Any thread.
class MetrovaLocation {
 public:
  struct Fix {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    double gps_time = 0;   // ms since 1970, when it was set
  };

  static MetrovaLocation& sharedInstance();

  // A coordinate of exactly 0 is refused with "analytics_init_error1" and nothing changes;
  // otherwise both are kept with the time now.
  static void setLatitude(double latitude, double longitude);
  // The coordinate of a runtime location object ("coordinate"); one that does not answer reads as
  // (0, 0) and is refused.
  static void setLocation(const std::shared_ptr<objc::Object>& location);
  // The fix when both coordinates are non-zero, then all three fields 0; nothing otherwise.
  static std::optional<Fix> takeFix();

  double latitude() const;
  double longitude() const;
  double gps_time() const;

 private:
  Fix fix() const;

  mutable std::mutex mutex_;
  Fix fix_;  // guarded by mutex_
};

}  // namespace olanalytics
