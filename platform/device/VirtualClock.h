#pragma once

#include <atomic>

#include "platform/device/Clock.h"

namespace device {

// A clock that stands still until told to move. Starts at a fixed instant so runs repeat.
class VirtualClock final : public Clock {
 public:
  VirtualClock();
  explicit VirtualClock(TimePoint start) : nanos_(start.time_since_epoch().count()) {}
  TimePoint now() const override { return TimePoint(Duration(nanos_.load())); }
  bool isVirtual() const override { return true; }
  void advance(Duration by) { nanos_ += by.count(); }
  void set(TimePoint to) { nanos_ = to.time_since_epoch().count(); }

 private:
  std::atomic<Duration::rep> nanos_;
};

}  // namespace device
