/*
 * Sets up the whole header in its constructor: colours and text first, then both views are added,
 * then constraints stack the version under the logo.
 */
#include "Brenvik/Main/Setting/View/MPSettingHeaderView.h"

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"

namespace brenvik {

MPSettingHeaderView::MPSettingHeaderView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  logoView_->setContentMode(ui::ContentMode::scaleAspectFit);
  logoView_->setBackgroundColor(ui::Color::clear());
  versionLabel_->setText("Version " + hollin::Util::appVersion());
  versionLabel_->setFont(ui::Font::systemFont(16, ui::FontWeight::medium));
  versionLabel_->setTextAlignment(ui::TextAlignment::center);
  versionLabel_->setTextColor(ThemeColors::since13(ThemeColors::text(), 0x0A2340));
  hollin::addSubviews(*this, {logoView_, versionLabel_});

  // The views are already children of this view here, which the constraints need since they refer
  // to the superview.
  logoView_->makeConstraints([](ui::ConstraintMaker& make) {
    make.width().height().equalTo(90);
    make.centerX().equalToSuperview();
    make.top().equalToSuperview().offset(30);
  });
  // The logo spans 30 to 120 from the top, so the label starts at 140. No constraint ties the
  // label to the header's bottom, so the height must come from the frame.
  versionLabel_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(logoView_->bottomAnchor()).offset(20);
    make.width().centerX().equalToSuperview();
  });
}

}  // namespace brenvik
