/*
 * Supplies the iPad card: a layout function builds the cell and fills its view fields,
 * awakeFromNib does the styling that happens once, and showModel puts a tile's content on it. The
 * layout has to be registered under its name before a nib of that name is requested, which nib()
 * takes care of.
 */
#include "Brenvik/Main/Home/View/BVSwiftIPadCollectionViewCell.h"

#include <mutex>
#include <vector>

#include "Brenvik/Main/Home/View/SwitchCardLayout.h"
#include "platform/ui/Nib.h"

namespace brenvik {
namespace {

std::vector<std::shared_ptr<ui::View>> loadIPadCellLayout(ui::ViewController*) {
  auto cell = std::make_shared<BVSwiftIPadCollectionViewCell>();
  SwitchCardViews views = buildSwitchCard(*cell->contentView(), {44, 20, 15, 15});
  // These fields are weak and the local views go away on return, so the cell's view hierarchy has
  // to keep the subviews alive.
  cell->bgImageView = views.background;
  cell->iconImageView = views.icon;
  cell->mainTitleLabel = views.title;
  cell->subTitleLabel = views.subtitle;
  cell->onOffLabel = views.onOff;
  cell->switchButton = views.control;
  return {cell};
}

}  // namespace

std::shared_ptr<ui::Nib> BVSwiftIPadCollectionViewCell::nib() {
  static std::once_flag once;
  std::call_once(once, [] { ui::Nib::registerLayout(kIPadSwitchCellLayoutName, loadIPadCellLayout); });
  return ui::Nib::named(kIPadSwitchCellLayoutName);
}

void BVSwiftIPadCollectionViewCell::awakeFromNib() {
  BVHomeSwitchCell::awakeFromNib();
  layer().cornerRadius = 15;
  if (auto background = bgImageView.lock()) {
    background->layer().cornerRadius = 15;
    background->setClipsToBounds(true);
  }
  // Connected here and not in showModel, which runs for each model and would add another action
  // every time.
  if (auto control = switchButton.lock()) connectSwitch(*control);
}

void BVSwiftIPadCollectionViewCell::showModel(const BVHomeSwitchModel& model) {
  if (auto background = bgImageView.lock()) background->setImage(model.bgImage());
  if (auto title = mainTitleLabel.lock()) title->setText(model.title());
  if (auto subtitle = subTitleLabel.lock()) subtitle->setText(model.subTitle());
  if (auto icon = iconImageView.lock()) icon->setImage(model.iconImage());
  if (auto control = switchButton.lock()) styleSwitch(*control, model);
}

}  // namespace brenvik
