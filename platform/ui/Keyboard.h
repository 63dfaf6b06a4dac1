#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
// User-info keys of both notifications: a ui::Rect and a double (seconds).
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// The on-screen keyboard. A text field that becomes first responder brings it up and one that
// resigns sends it away; each change posts its notification on the device's default centre.
class Keyboard {
 public:
  static constexpr double kAnimationDuration = 0.25;

  static bool isVisible();
  // Where the keyboard sits on the current device's screen when shown.
  static Rect frame();

  static void show();
  static void hide();
  // Forgets a keyboard left up by an earlier launch, without notifications.
  static void reset();
};

}  // namespace ui
