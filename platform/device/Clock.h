#pragma once

#include <chrono>
#include <memory>

namespace device {

// Time as the device sees it. Delays, timers and "seconds since 1970" all read this clock.
// The real clock follows the wall clock; the virtual clock moves only when a test advances it.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual bool isVirtual() const = 0;

  double secondsSince1970() const {
    return std::chrono::duration<double>(now().time_since_epoch()).count();
  }
};

std::unique_ptr<Clock> makeRealClock();

}  // namespace device
