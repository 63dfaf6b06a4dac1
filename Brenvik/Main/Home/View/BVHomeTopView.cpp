/*
 * Lays out the Home header around the logo: the two texts sit to its left, above and below its
 * centre line, and the counter card rests on the bottom edge. Fonts and the card's size depend on
 * the device type, which is read once during construction.
 */
#include "Brenvik/Main/Home/View/BVHomeTopView.h"

#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"

namespace brenvik {

BVHomeTopView::BVHomeTopView()
    : topBg_(std::make_shared<ui::ImageView>(ui::Image::named("Home_TopBg"))),
      iconImageView_(std::make_shared<ui::ImageView>(ui::Image::named("Logo"))) {
  const bool iPad = hollin::Util::isIPad();
  topBg_->setContentMode(ui::ContentMode::scaleToFill);
  titleLabel_->setFont(ui::Font::systemFont(iPad ? 35 : 28, ui::FontWeight::semibold));
  titleLabel_->setTextAlignment(ui::TextAlignment::left);
  titleLabel_->setTextColor(ui::Color::whiteColor());
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
  titleLabel_->setText(hollin::__("拦截防护中"));
  tipsLabel_->setFont(ui::Font::systemFont(iPad ? 23 : 16, ui::FontWeight::thin));
  tipsLabel_->setTextAlignment(ui::TextAlignment::left);
  tipsLabel_->setTextColor(hollin::UIColor(0x919191, 1.0));
  tipsLabel_->setText(hollin::__("Safari内容拦截"));
  iconImageView_->setContentMode(ui::ContentMode::scaleAspectFit);

  // The background picture goes in first, so the other views are drawn over it.
  hollin::addSubviews(*this, {topBg_, titleLabel_, tipsLabel_, iconImageView_, monitorView_});

  topBg_->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
  // The tip ends 7 points above the logo's centre and the title starts 7 below it, leaving a gap
  // of 14. The tip borrows the title's left and right edges, so moving the title moves both.
  tipsLabel_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.bottom().equalTo(iconImageView_->centerYAnchor()).offset(-7);
    make.left().right().equalTo(*titleLabel_);
  });
  titleLabel_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(iconImageView_->centerYAnchor()).offset(7);
    make.left().equalToSuperview().offset(35);
    make.right().equalTo(iconImageView_->leftAnchor()).offset(-10);
  });
  iconImageView_->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerY().equalToSuperview();
    make.width().height().equalTo(73);
    make.right().equalToSuperview().offset(-24);
  });
  monitorView_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.bottom().centerX().equalToSuperview();
    if (iPad) {
      make.width().equalTo(425);
      make.height().equalTo(82);
    } else {
      make.left().right().equalToSuperview().inset(45);
      // The phone card's height follows its width: a header 390 wide leaves 390 - 2 * 45 = 300
      // points, and 300 / 3.95 is about 76.
      make.height().equalTo(monitorView_->widthAnchor()).dividedBy(3.95);
    }
  });
}

}  // namespace brenvik
