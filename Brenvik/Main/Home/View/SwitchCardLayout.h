#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"

namespace brenvik {

// The views both switch-card layout files place in a card's content view.
struct SwitchCardViews {
  std::shared_ptr<ui::ImageView> background;
  std::shared_ptr<ui::ImageView> icon;
  std::shared_ptr<ui::Label> title;
  std::shared_ptr<ui::Label> subtitle;
  std::shared_ptr<ui::Label> onOff;
  std::shared_ptr<ui::Switch> control;
};

struct SwitchCardMetrics {
  double iconSide;
  double titleSize;
  double subtitleSize;
  double onOffSize;
};

// The picture fills the card; the icon sits at the top left with the switch and its on/off word
// across from it; title and description run below the icon.
SwitchCardViews buildSwitchCard(ui::View& contentView, const SwitchCardMetrics& metrics);

}  // namespace brenvik
