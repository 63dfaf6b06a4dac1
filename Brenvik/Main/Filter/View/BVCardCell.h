#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "Brenvik/Main/Filter/View/CardCellLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// What the three feature-card cells of the Filter tab share. The cells are passive: the screen
// fills every text, image, visibility and colour and installs what the buttons run. Outlets are
// set by the layout file; a cell made in code has none.
class BVCardCell : public ui::TableViewCell {
 public:
  using TapActionHandler = std::function<void()>;
  using ui::TableViewCell::TableViewCell;

  // A rounded card in the theme's card colour, a pill-shaped action button and the title in the
  // 28-point (iPad) or 23-point semibold system font.
  void awakeFromNib() override;

  // The button actions: each runs its handler when one is installed. A new handler replaces the
  // previous one.
  void actionBtnTapAction(ui::Control& sender);
  void disableBtnTapAction(ui::Control& sender);
  void setActionBtnTapActionHandler(TapActionHandler handler) { actionHandler_ = std::move(handler); }
  void setDisableBtnTapActionHandler(TapActionHandler handler) { disableHandler_ = std::move(handler); }

  // The width constraint of actionBtn, whatever the layout file names it.
  virtual std::shared_ptr<ui::Constraint> actionButtonWidth() const = 0;

  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::Label> mainTitleLbl;
  std::weak_ptr<ui::Label> subTitleLbl;
  std::weak_ptr<ui::Button> actionBtn;
  std::weak_ptr<ui::Constraint> actionBtnHeightConstraint;
  std::weak_ptr<ui::ImageView> enableIconView;
  std::weak_ptr<ui::Label> enableTitleLbl;
  std::weak_ptr<ui::Button> disableBtn;

  // For layout files: sets the outlets and sends the buttons' taps to their actions.
  void connect(const CardCellViews& views);

 private:
  TapActionHandler actionHandler_;
  TapActionHandler disableHandler_;
};

// A card with a help button in its corner.
class BVHelpCardCell : public BVCardCell {
 public:
  using BVCardCell::BVCardCell;

  void helpBtnTapAction(ui::Control& sender);
  void setHelpBtnTapActionHandler(TapActionHandler handler) { helpHandler_ = std::move(handler); }

  std::weak_ptr<ui::Button> helpButton;

  void connect(const CardCellViews& views);

 private:
  TapActionHandler helpHandler_;
};

// The loader of a card cell's layout file: the views in `arrangement` (with the help button when
// the cell has one), connected, and the action button's width constraint in the field `width`.
template <class Cell>
ui::Nib::Loader cardLayout(CardArrangement arrangement, std::weak_ptr<ui::Constraint> Cell::*width) {
  return [arrangement, width](ui::ViewController*) {
    auto cell = std::make_shared<Cell>();
    CardCellViews views = buildCardCell(*cell->contentView(), arrangement, std::is_base_of_v<BVHelpCardCell, Cell>);
    cell->connect(views);
    (*cell).*width = views.actionWidth;
    return std::vector<std::shared_ptr<ui::View>>{cell};
  };
}

}  // namespace brenvik
