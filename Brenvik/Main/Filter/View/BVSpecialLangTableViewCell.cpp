/*
 * Builds the list row that carries a switch and reports its changes. The loader fills the outlets
 * and binds the switch to the cell; a change then runs through switchButtonValueDidChanged to the
 * installed handler.
 */
#include "Brenvik/Main/Filter/View/BVSpecialLangTableViewCell.h"

#include <vector>

#include "Brenvik/Main/Filter/View/ListRowLayout.h"
#include "platform/Haptica/Haptic.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"

namespace brenvik {
namespace {

const ui::NibRegistration kSpecialLangCellLayout(kSpecialLangCellIdentifier, [](ui::ViewController*) {
  auto cell = std::make_shared<BVSpecialLangTableViewCell>();
  // True asks for the switch, which is used below without a null check.
  ListRowViews views = buildListRow(*cell->contentView(), true);
  cell->iconImageView = views.icon;
  cell->mainTitleLabel = views.mainTitle;
  cell->subTitleLabel = views.subTitle;
  cell->switchButton = views.control;
  cell->dividedLine = views.line;
  cell->iconImageHeightConstraint = views.iconHeight;
  cell->subTitleBottomConstraint = views.subTitleBottom;
  cell->mainTitleTopConstraint = views.mainTitleTop;
  // The closure is held by a switch inside the cell, so it keeps a live reference and not an
  // owning one, which would be a cycle.
  ui::LiveRef<ui::View> live(cell.get());
  views.control->addAction(
      [live](ui::Control& sender) {
        if (auto* row = static_cast<BVSpecialLangTableViewCell*>(live.get())) row->switchButtonValueDidChanged(sender);
      },
      ui::ControlEvent::valueChanged);
  return std::vector<std::shared_ptr<ui::View>>{cell};
});

}  // namespace

std::shared_ptr<ui::Nib> BVSpecialLangTableViewCell::nib() { return ui::Nib::named(kSpecialLangCellIdentifier); }

void BVSpecialLangTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  if (auto control = switchButton.lock()) {
    haptica::addHaptic(*control, haptica::Haptic::selection(), ui::ControlEvent::touchDown);
    control->setOnTintColor(hollin::Util::getColor(hollin::UIColor(0x0A2340, 1.0), ui::Color::systemGreen()));
  }
  colourListRow(mainTitleLabel.lock().get(), subTitleLabel.lock().get(), dividedLine.lock().get());
}

void BVSpecialLangTableViewCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  // Applied on each call, selected or not. The scale is set, not multiplied, so repeated calls do
  // not shrink the switch further: 50 points always show as 42.5.
  if (auto control = switchButton.lock()) control->setTransform(ui::AffineTransform::scale(0.85, 0.85));
}

void BVSpecialLangTableViewCell::switchButtonValueDidChanged(ui::Control& sender) {
  auto* control = dynamic_cast<ui::Switch*>(&sender);
  // A sender that is not a switch, or a missing handler, is ignored. The handler receives the
  // state after the change.
  if (control && handler_) handler_(control->isOn());
}

}  // namespace brenvik
