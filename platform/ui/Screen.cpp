/*
 * Answers the screen's size and scale from the current device's description, asked for anew on
 * each call, so a change of device shows at once.
 */
#include "platform/ui/Screen.h"

#include <stdexcept>

namespace ui {

device::Description currentDeviceDescription() {
  try {
    return device::Device::current().currentDescription();
  } catch (const std::logic_error&) {
    return device::Description();
  }
}

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

Rect Screen::bounds() const {
  device::Size size = currentDeviceDescription().screenSize;
  return {0, 0, size.width, size.height};
}

double Screen::scale() const { return currentDeviceDescription().screenScale; }

}  // namespace ui
