#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Button.h"

namespace notivo {

// The card's close button: a thin ring with a cross, drawn in its tint colour. It takes taps up
// to 5 points outside its bounds. Main thread.
class OLPCardCloseButton : public ui::Button {
 public:
  // The identifier a person's tap names it by.
  static constexpr const char* kAccessibilityIdentifier = "cardClose";

  explicit OLPCardCloseButton(ui::ButtonType type = ui::ButtonType::custom);
  static std::shared_ptr<OLPCardCloseButton> buttonWithType(ui::ButtonType type);

  const std::optional<ui::Color>& closeButtonTintColor() const { return tint_; }
  void setCloseButtonTintColor(std::optional<ui::Color> color);

  void drawRect(ui::Rect rect) override;
  // Whether a point (in the button's coordinates) hits it.
  bool pointInside(ui::Point point) const;

 private:
  std::optional<ui::Color> tint_;
};

}  // namespace notivo
