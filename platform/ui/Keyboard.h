#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
// User-info keys of both notifications: a ui::Rect and a double (seconds).
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// The on-screen keyboard: up while a text field of the key window is first responder. Text
// fields post its notifications on the device's default centre as it comes and goes.
class Keyboard {
 public:
  static constexpr double kAnimationDuration = 0.25;

  static bool isVisible();
  // Where the keyboard sits on the current device's screen when shown.
  static Rect frame();

  static void postWillShow();
  static void postWillHide();
};

}  // namespace ui
