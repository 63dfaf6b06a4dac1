#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// A row of the Settings table, loaded from the layout file "MPSettingViewCell": a title and a
// divider on a card that keeps a 12-point margin from each side of the table.
class MPSettingViewCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;

  static std::shared_ptr<ui::Nib> nib();

  // Colours the card, the title and the divider for both appearances.
  void awakeFromNib() override;
  // Keeps the margins: the frame is stored 12 points in from each side.
  void setFrame(ui::Rect frame) override;

  std::weak_ptr<ui::Label> title;
  std::weak_ptr<ui::View> dividedLine;
};

inline constexpr const char* kSettingCellIdentifier = "MPSettingViewCell";

// The rounded outline that a row of a section is clipped to: a lone row is rounded all round, the
// first and last rows of a longer section at their outer corners; a middle row has none.
std::optional<ui::BezierPath> settingRowOutline(ui::Rect bounds, int row, int rowsInSection);

}  // namespace brenvik
