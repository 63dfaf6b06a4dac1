/*
 * Builds the plain filter row from the shared list-row layout, fills its outlets and colours it on
 * waking.
 */
#include "Brenvik/Main/Filter/View/BVFilterTableViewCell.h"

#include <vector>

#include "Brenvik/Main/Filter/View/ListRowLayout.h"

namespace brenvik {
namespace {

const ui::NibRegistration kFilterCellLayout(kFilterCellIdentifier, [](ui::ViewController*) {
  auto cell = std::make_shared<BVFilterTableViewCell>();
  // False leaves out the switch that the other user of this layout asks for.
  ListRowViews views = buildListRow(*cell->contentView(), false);
  cell->iconImageView = views.icon;
  cell->mainTitleLabel = views.mainTitle;
  cell->subTitleLabel = views.subTitle;
  cell->dividedLine = views.line;
  return std::vector<std::shared_ptr<ui::View>>{cell};
});

}  // namespace

std::shared_ptr<ui::Nib> BVFilterTableViewCell::nib() { return ui::Nib::named(kFilterCellIdentifier); }

void BVFilterTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // The temporaries from lock() keep the views alive until the call returns; an unset outlet is
  // passed as null.
  colourListRow(mainTitleLabel.lock().get(), subTitleLabel.lock().get(), dividedLine.lock().get());
}

}  // namespace brenvik
