/*
 * Remembers how many haptic records the current device held at the driver's last action; once
 * another device is current the count reads 0, so all its records are new.
 */
#include "platform/ui/internal/DriverState.h"

#include "platform/Haptica/Haptic.h"
#include "platform/device/Device.h"

namespace ui::internal {
namespace {

struct Mark {
  const device::Device* device = nullptr;
  size_t haptics = 0;
};

Mark& mark() {
  static Mark m;
  return m;
}

}  // namespace

size_t hapticsSeenByDriver() {
  const Mark& m = mark();
  return m.device == &device::Device::current() ? m.haptics : 0;
}

void markDriverAction() {
  device::Device& device = device::Device::current();
  mark() = {&device, device.records(haptica::kRecordKind).size()};
}

}  // namespace ui::internal
