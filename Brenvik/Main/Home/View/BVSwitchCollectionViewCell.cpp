/*
 * Supplies the phone card, which differs from the iPad one by its drop shadow, its smaller switch
 * and a glow under that switch. The layout function fills the cell's view fields, awakeFromNib
 * then applies the fixed styling and connects the switch, and showModel applies what varies by
 * tile.
 */
#include "Brenvik/Main/Home/View/BVSwitchCollectionViewCell.h"

#include <mutex>
#include <vector>

#include "Brenvik/Main/Home/View/SwitchCardLayout.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/ui/Nib.h"

namespace brenvik {
namespace {

std::vector<std::shared_ptr<ui::View>> loadSwitchCellLayout(ui::ViewController*) {
  auto cell = std::make_shared<BVSwitchCollectionViewCell>();
  SwitchCardViews views = buildSwitchCard(*cell->contentView(), {36, 15, 11, 12});
  cell->bgImageView = views.background;
  cell->iconImageView = views.icon;
  cell->titleLabel = views.title;
  cell->descLabel = views.subtitle;
  cell->switchLabel = views.onOff;
  cell->switchButton = views.control;
  return {cell};
}

}  // namespace

std::shared_ptr<ui::Nib> BVSwitchCollectionViewCell::nib() {
  static std::once_flag once;
  // Registration happens once per process, even if several threads ask for the nib together.
  std::call_once(once, [] { ui::Nib::registerLayout(kSwitchCellLayoutName, loadSwitchCellLayout); });
  return ui::Nib::named(kSwitchCellLayoutName);
}

void BVSwitchCollectionViewCell::awakeFromNib() {
  BVHomeSwitchCell::awakeFromNib();
  layer().cornerRadius = 15;
  layer().shadowOffset = {0, 4};
  layer().shadowOpacity = 0.3;
  layer().shadowRadius = 7;
  // Clipping the card's own layer would cut off its shadow, so it stays off. The background
  // picture is clipped separately below to get the same rounded corners.
  layer().masksToBounds = false;
  layer().shadowColor = hollin::UIColor(0x2B2B2B, 1.0);
  if (auto background = bgImageView.lock()) {
    background->layer().cornerRadius = 15;
    background->setClipsToBounds(true);
  }
  if (auto control = switchButton.lock()) {
    control->setTransform(ui::AffineTransform::scale(0.7, 0.7));
    connectSwitch(*control);
  }
}

void BVSwitchCollectionViewCell::showModel(const BVHomeSwitchModel& model) {
  if (auto background = bgImageView.lock()) background->setImage(model.bgImage());
  if (auto title = titleLabel.lock()) title->setText(model.title());
  if (auto description = descLabel.lock()) description->setText(model.subTitle());
  if (auto icon = iconImageView.lock()) icon->setImage(model.iconImage());
  if (auto control = switchButton.lock()) {
    styleSwitch(*control, model);
    control->layer().shadowRadius = 5;
    control->layer().shadowOpacity = 1.0;
    control->layer().shadowColor = model.switchShadowColor();
    // The glow is set along with the model because its colour comes from the tile. That colour
    // already carries half alpha, so the full shadow opacity above leaves it at 0.5 * 1.0 = 0.5.
    control->layer().shadowOffset = {0, 1};
  }
}

}  // namespace brenvik
