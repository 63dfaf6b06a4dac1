#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Constraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace brenvik {

// Where a feature card puts its picture.
enum class CardArrangement { imageLeft, imageRight, imageTop };

// The views the card layout files place in a card's content view.
struct CardCellViews {
  std::shared_ptr<ui::ImageView> image;
  std::shared_ptr<ui::Label> title;
  std::shared_ptr<ui::Label> subtitle;
  std::shared_ptr<ui::Button> action;
  std::shared_ptr<ui::Constraint> actionWidth;
  std::shared_ptr<ui::Constraint> actionHeight;
  std::shared_ptr<ui::ImageView> enableIcon;
  std::shared_ptr<ui::Label> enableTitle;
  std::shared_ptr<ui::Button> disable;
  std::shared_ptr<ui::Button> help;  // none without a help button
};

// Title and description beside (or under) the picture, the action button at the bottom, where the
// "on" mark and the disable button take its place while the card is on; the help button, when
// there is one, in the top right corner.
CardCellViews buildCardCell(ui::View& contentView, CardArrangement arrangement, bool withHelpButton);

}  // namespace brenvik
