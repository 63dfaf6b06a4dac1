/*
 * Builds the domain row in code, without a layout file. The constructor calls both getters, so the
 * label and the line exist from then on and a reused cell keeps them; only the text has to be set
 * again.
 */
#include "Brenvik/Main/Filter/View/BVListTableViewCell.h"

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"

namespace brenvik {

BVListTableViewCell::BVListTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::none);
  setBackgroundColor(ui::Color::clear());
  // Added to the content view before the constraints, which are relative to that superview.
  hollin::addSubviews(*contentView(), {titleLabel(), line()});
  titleLabel()->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerY().equalToSuperview();
    make.left().equalToSuperview().offset(16);
  });
  line()->makeConstraints([](ui::ConstraintMaker& make) {
    // The same 16 points as the title's offset, so the line starts flush with the text.
    make.left().right().equalToSuperview().inset(16);
    make.bottom().equalToSuperview();
    // The line has no content to give it a height, so it needs a fixed one.
    make.height().equalTo(1);
  });
}

const std::shared_ptr<ui::Label>& BVListTableViewCell::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setFont(ui::Font::systemFont(15));
    titleLabel_->setTextColor(ThemeColors::since13(ThemeColors::text(), 0x0A2340));
  }
  return titleLabel_;
}

const std::shared_ptr<ui::View>& BVListTableViewCell::line() {
  if (!line_) {
    line_ = std::make_shared<ui::View>();
    line_->setBackgroundColor(hollin::Util::getColor(hollin::UIColor(0xECECEC, 1.0), hollin::UIColor(0x1B1B1B, 1.0)));
  }
  return line_;
}

}  // namespace brenvik
