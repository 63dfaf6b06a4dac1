/*
 * Sets up the fixed look and layout of one guide step in the constructor: badge, text and rule. As
 * this happens once per cell, a reused cell needs only a new badge title and step text, which the
 * table's data source sets through stepBtn() and stepTitle().
 */
#include "Brenvik/Main/Guide/BVGuidanceStepTableViewCell.h"

#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {

BVGuidanceStepTableViewCell::BVGuidanceStepTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());

  stepBtn_->setTitleColor(ui::Color::whiteColor(), ui::ControlStateBit::normal);
  stepBtn_->setBackgroundImage(ui::Image::named("Block_Adult_Bg"), ui::ControlStateBit::normal);
  stepBtn_->layer().cornerRadius = 5;
  // Without clipping, the background image would keep square corners despite the radius.
  stepBtn_->setClipsToBounds(true);
  stepTitle_->setTextAlignment(ui::TextAlignment::left);
  stepTitle_->setTextColor(hollin::UIColor(0x4F4F4F, 1.0));
  stepTitle_->setFont(ui::Font::systemFont(14));
  stepTitle_->setNumberOfLines(2);
  // Text too long for two lines is shrunk to fit before it is cut off.
  stepTitle_->setAdjustsFontSizeToFitWidth(true);
  line_->setBackgroundColor(hollin::UIColor(0x76CBB9, 1.0));
  hollin::addSubviews(*contentView(), {stepBtn_, stepTitle_, line_});

  stepBtn_->makeConstraints([](ui::ConstraintMaker& make) {
    make.width().height().equalTo(32);
    make.left().equalToSuperview().offset(20);
    make.centerY().equalToSuperview();
  });
  stepTitle_->makeConstraints([&](ui::ConstraintMaker& make) {
    // The text starts 20 + 32 + 17 = 69 points from the left.
    make.left().equalTo(stepBtn_->rightAnchor()).offset(17);
    make.right().equalToSuperview().offset(-20);
    make.centerY().equalToSuperview();
  });
  line_->makeConstraints([](ui::ConstraintMaker& make) {
    make.height().equalTo(0.5);
    // The badge ends at 20 + 32 = 52 points, so the rule begins just to the right of it.
    make.left().right().equalToSuperview().inset(55);
    make.bottom().equalToSuperview().offset(1);
  });
}

}  // namespace brenvik
