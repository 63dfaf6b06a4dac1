/*
 * Derives the keyboard's state on demand from the key window and the current device, storing none
 * of its own, and posts show and hide notifications with the end frame and duration.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

void post(const char* name) {
  foundation::NotificationCenter::defaultCenter().post(
      name, nullptr,
      {{UIKeyboardFrameEndUserInfoKey, Keyboard::frame()},
       {UIKeyboardAnimationDurationUserInfoKey, Keyboard::kAnimationDuration}});
}

}  // namespace

bool Keyboard::isVisible() {
  auto window = Application::shared().keyWindow();
  return window && window->firstResponder() != nullptr;
}

Rect Keyboard::frame() {
  device::Description d = currentDeviceDescription();
  // The bottom inset adds to the base height: 291 with an inset of 34 gives 325, so on a screen
  // 844 high the frame starts at y 519.
  double height = (d.idiom == device::Idiom::pad ? 398 : 291) + d.safeAreaInsets.bottom;
  return {0, d.screenSize.height - height, d.screenSize.width, height};
}

void Keyboard::postWillShow() { post(UIKeyboardWillShowNotification); }

void Keyboard::postWillHide() { post(UIKeyboardWillHideNotification); }

}  // namespace ui
