/*
 * Builds a row with an icon at the left and a name that fills the rest of the width. The name is
 * constrained to the icon, so setIconSize moves and resizes both with a single update.
 */
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppCell.h"

#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {
namespace {

// Holds only until setIconSize is called.
constexpr double kDefaultIconSize = 28;

}  // namespace

SettingsFeaturedAppCell::SettingsFeaturedAppCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());
  iconImageView_->layer().cornerRadius = 5;
  // Without the mask the picture would cover the rounded corners.
  iconImageView_->layer().masksToBounds = true;
  iconImageView_->layer().borderColor = hollin::UIColor(0xE7E7E7, 1.0);
  iconImageView_->layer().borderWidth = 0.5;
  titleLabel_->setMinimumScaleFactor(0.6);
  hollin::addSubviews(*contentView(), {iconImageView_, titleLabel_});

  iconImageView_->makeConstraints([](ui::ConstraintMaker& make) {
    make.width().height().equalTo(kDefaultIconSize);
    make.centerY().equalToSuperview();
    make.left().equalToSuperview().offset(16);
  });
  // At the default size the name starts at 16 + 28 + 10 = 54; with an icon of 40 it moves to 66.
  titleLabel_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(iconImageView_->rightAnchor()).offset(10);
    make.right().equalToSuperview().offset(-20);
    make.centerY().height().equalTo(*iconImageView_);
  });
}

// Changes the width and height constraints made in the constructor; the icon's position
// constraints stay in force.
void SettingsFeaturedAppCell::setIconSize(double size) {
  iconImageView_->updateConstraints([size](ui::ConstraintMaker& make) { make.width().height().equalTo(size); });
}

}  // namespace brenvik
