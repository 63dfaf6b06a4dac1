/*
 * Computes card layouts in steps: cardDesign picks the sizes for a kind, cardSize scales them to
 * the screen, and the frame functions place the card and its parts.
 */
#include "Notivo/InApp/Display/CardGeometry.h"

namespace notivo::internal {
namespace {

constexpr double kReferenceWidth = 375;
constexpr double kCloseButtonSide = 24;

}  // namespace

std::optional<CardDesign> cardDesign(std::int64_t kind, const OLPCardSetting* setting) {
  switch (kind) {
    case 2:
    case 5:
      return CardDesign{{300, 250}, {360, 300}};
    case 3:
    case 6:
      return CardDesign{{300, 450}, {200, 300}};
    case 4:
      if (!setting) return std::nullopt;
      return CardDesign{setting->portraitsize, setting->landscapsize};
    default:
      return std::nullopt;
  }
}

ui::Size cardSize(const CardDesign& design, bool landscape, ui::Rect screen) {
  ui::Size size = landscape ? design.landscape : design.portrait;
  // A 300 x 250 design on a portrait screen 750 points wide is scaled by 2 to 600 x 500.
  double scale = (landscape ? screen.height() : screen.width()) / kReferenceWidth;
  return {size.width * scale, size.height * scale};
}

ui::Rect centredFrame(ui::Size size, ui::Rect screen) {
  return {screen.midX() - size.width / 2, screen.midY() - size.height / 2, size.width, size.height};
}

ui::Rect closeButtonFrame(ui::Rect card) {
  return {card.maxX() - kCloseButtonSide / 2, card.y() - kCloseButtonSide / 2, kCloseButtonSide, kCloseButtonSide};
}

PlainTextFrames plainTextFrames(ui::Size card) {
  const double w = card.width;
  const double h = card.height;
  // Margins and row heights stay fixed and the content takes the rest: in a 300 x 250 card the
  // title spans y 20 to 60, the content 70 to 170 and the button 190 to 230.
  return {{20, 20, w - 40, 40}, {20, 70, w - 40, h - 150}, {20, h - 60, w - 40, 40}};
}

}  // namespace notivo::internal
