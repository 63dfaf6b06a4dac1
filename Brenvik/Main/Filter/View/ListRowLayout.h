#pragma once

#include <memory>

#include "platform/ui/Constraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"

namespace brenvik {

// The views the list-row layout files place in a row's content view.
struct ListRowViews {
  std::shared_ptr<ui::ImageView> icon;
  std::shared_ptr<ui::Label> mainTitle;
  std::shared_ptr<ui::Label> subTitle;
  std::shared_ptr<ui::Switch> control;  // none in a row without a switch
  std::shared_ptr<ui::View> line;
  std::shared_ptr<ui::Constraint> iconHeight;
  std::shared_ptr<ui::Constraint> mainTitleTop;
  std::shared_ptr<ui::Constraint> subTitleBottom;
};

// The icon on the left, the title above the subtitle beside it, the switch (when asked for) on the
// right and a divider along the bottom.
ListRowViews buildListRow(ui::View& contentView, bool withSwitch);

// The row colours in both appearances: dark blue (white in dark) title, grey subtitle, light
// (near-black in dark) divider.
void colourListRow(ui::Label* mainTitle, ui::Label* subTitle, ui::View* line);

}  // namespace brenvik
