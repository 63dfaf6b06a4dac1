/*
 * Draws a round close button and widens its touch area. A new tint only asks for a redraw;
 * drawRect then applies it to ring and cross, with black when none is set.
 */
#include "Notivo/InApp/Display/OLPCardCloseButton.h"

#include <algorithm>

#include "platform/ui/Drawing.h"

namespace notivo {
namespace {

constexpr double kTouchMargin = 5;

}  // namespace

OLPCardCloseButton::OLPCardCloseButton(ui::ButtonType type) : ui::Button(type) {
  setAccessibilityIdentifier(kAccessibilityIdentifier);
}

std::shared_ptr<OLPCardCloseButton> OLPCardCloseButton::buttonWithType(ui::ButtonType type) {
  return std::make_shared<OLPCardCloseButton>(type);
}

void OLPCardCloseButton::setCloseButtonTintColor(std::optional<ui::Color> color) {
  tint_ = std::move(color);
  setNeedsDisplay();
}

void OLPCardCloseButton::drawRect(ui::Rect rect) {
  const double w = rect.width();
  const double h = rect.height();
  const ui::Color tint = tint_.value_or(ui::Color::black());
  layer().cornerRadius = std::min(w, h) / 2;
  layer().masksToBounds = true;
  setBackgroundColor(ui::Color::clear());
  layer().borderColor = tint;
  layer().borderWidth = 1;
  // In a 20 by 20 rect the cross runs between 5 and 15 on both axes, inside a ring of radius 10.
  ui::strokeLine({w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, tint, 1);
  ui::strokeLine({3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, tint, 1);
}

bool OLPCardCloseButton::pointInside(ui::Point point) const {
  // A negative inset grows the area: a button 20 points wide takes x from -5 to 25, both ends
  // included.
  ui::Rect area = bounds().insetBy(-kTouchMargin, -kTouchMargin);
  return point.x >= area.minX() && point.x <= area.maxX() && point.y >= area.minY() && point.y <= area.maxY();
}

}  // namespace notivo
