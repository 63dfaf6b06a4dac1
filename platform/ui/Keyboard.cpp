#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

bool& visible() {
  static bool shown = false;
  return shown;
}

void post(const char* name) {
  foundation::NotificationCenter::defaultCenter().post(
      name, nullptr,
      {{UIKeyboardFrameEndUserInfoKey, Keyboard::frame()},
       {UIKeyboardAnimationDurationUserInfoKey, Keyboard::kAnimationDuration}});
}

}  // namespace

bool Keyboard::isVisible() { return visible(); }

Rect Keyboard::frame() {
  device::Description d = currentDeviceDescription();
  double height = (d.idiom == device::Idiom::pad ? 398 : 291) + d.safeAreaInsets.bottom;
  return {0, d.screenSize.height - height, d.screenSize.width, height};
}

void Keyboard::show() {
  if (visible()) return;
  visible() = true;
  post(UIKeyboardWillShowNotification);
}

void Keyboard::hide() {
  if (!visible()) return;
  visible() = false;
  post(UIKeyboardWillHideNotification);
}

void Keyboard::reset() { visible() = false; }

}  // namespace ui
