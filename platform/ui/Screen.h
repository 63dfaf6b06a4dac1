#pragma once

#include "platform/device/Device.h"
#include "platform/ui/Geometry.h"

namespace ui {

// The description of the current device, or the default description when no device is set.
device::Description currentDeviceDescription();

// The device's screen.
class Screen {
 public:
  static Screen& main();

  Rect bounds() const;
  double scale() const;
};

}  // namespace ui
