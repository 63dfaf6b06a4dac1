#include "platform/device/Clock.h"

namespace device {
namespace {

class RealClock final : public Clock {
 public:
  TimePoint now() const override {
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  }
  bool isVirtual() const override { return false; }
};

}  // namespace

std::unique_ptr<Clock> makeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace device

#include "platform/device/VirtualClock.h"

namespace device {

// 2026-01-01 00:00:00 UTC.
VirtualClock::VirtualClock() : nanos_(std::chrono::duration_cast<Duration>(std::chrono::seconds(1767225600)).count()) {}

}  // namespace device
