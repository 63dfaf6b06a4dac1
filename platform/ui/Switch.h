#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
 public:
  explicit Switch(Rect frame = {0, 0, 51, 31}) : Control(frame) {}

  bool isOn() const { return on_; }
  // Changes the state without sending events, as code does.
  void setOn(bool on, bool animated = false) { on_ = on; }
  const std::optional<Color>& onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> color) { onTintColor_ = std::move(color); }
  const std::optional<Color>& thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<Color> color) { thumbTintColor_ = std::move(color); }

  // A person's tap: touch-down, then the state flips and value-changed is sent.
  void tap() override;
  // switch [on] / switch [off]
  std::string renderedLine() const override;

 private:
  bool on_ = false;
  std::optional<Color> onTintColor_;
  std::optional<Color> thumbTintColor_;
};

}  // namespace ui
