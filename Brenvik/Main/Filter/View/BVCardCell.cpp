/*
 * Connects a card's outlets and passes button taps on to the handlers the screen installs. A tap
 * goes from the button through a live reference to the cell's action method, which runs the
 * current handler or does nothing.
 */
#include "Brenvik/Main/Filter/View/BVCardCell.h"

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"

namespace brenvik {
namespace {

// Sends the button's taps to a method of the cell, for as long as the cell lives.
template <class Cell>
void sendTaps(ui::Button& button, Cell* cell, void (Cell::*action)(ui::Control&)) {
  // A strong reference would form a cycle, as the cell's view tree holds the button and the button
  // holds this closure.
  ui::LiveRef<ui::View> live(cell);
  button.addAction(
      [live, action](ui::Control& sender) {
        if (auto* target = static_cast<Cell*>(live.get())) (target->*action)(sender);
      },
      ui::ControlEvent::touchUpInside);
}

}  // namespace

void BVCardCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  layer().cornerRadius = 10;
  setClipsToBounds(true);
  setBackgroundColor(ThemeColors::since13(ThemeColors::card(), 0xFFFFFF));
  // Half the current height gives round ends, 36 points giving 18. The radius does not follow
  // later height changes.
  if (auto action = actionBtn.lock()) action->layer().cornerRadius = action->frame().height() / 2;
  if (auto title = mainTitleLbl.lock()) {
    title->setFont(ui::Font::systemFont(hollin::Util::isIPad() ? 28 : 23, ui::FontWeight::semibold));
  }
}

void BVCardCell::actionBtnTapAction(ui::Control&) {
  if (actionHandler_) actionHandler_();
}

void BVCardCell::disableBtnTapAction(ui::Control&) {
  if (disableHandler_) disableHandler_();
}

void BVCardCell::connect(const CardCellViews& views) {
  imgView = views.image;
  mainTitleLbl = views.title;
  subTitleLbl = views.subtitle;
  actionBtn = views.action;
  actionBtnHeightConstraint = views.actionHeight;
  enableIconView = views.enableIcon;
  enableTitleLbl = views.enableTitle;
  disableBtn = views.disable;
  // Both buttons are dereferenced unchecked, so a layout must supply them; only the help button
  // may be missing.
  sendTaps(*views.action, this, &BVCardCell::actionBtnTapAction);
  sendTaps(*views.disable, this, &BVCardCell::disableBtnTapAction);
}

void BVHelpCardCell::helpBtnTapAction(ui::Control&) {
  if (helpHandler_) helpHandler_();
}

// Hides the base method and does not override it, so call it through the cell's own type, as
// cardLayout does.
void BVHelpCardCell::connect(const CardCellViews& views) {
  BVCardCell::connect(views);
  helpButton = views.help;
  if (views.help) sendTaps(*views.help, this, &BVHelpCardCell::helpBtnTapAction);
}

}  // namespace brenvik
