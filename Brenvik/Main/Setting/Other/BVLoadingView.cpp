/*
 * Lays out the loading screen once, in the constructor, with the logo above the centre and the
 * application's name near the bottom.
 */
#include "Brenvik/Main/Setting/Other/BVLoadingView.h"

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"

namespace brenvik {

BVLoadingView::BVLoadingView(ui::Rect frame)
    : ui::View(frame), logoImgV_(std::make_shared<ui::ImageView>(ui::Image::named("Logo"))) {
  // The theme's dynamic colour is used from system version 13.0 on, plain white before.
  setBackgroundColor(device::systemVersionAtLeast("13.0") ? ThemeColors::background() : hollin::UIColor(0xFFFFFF, 1.0));
  logoImgV_->setContentMode(ui::ContentMode::scaleAspectFit);
  appTitleL_->setTextAlignment(ui::TextAlignment::center);
  appTitleL_->setTextColor(hollin::UIColor(0x919191, 1.0));
  appTitleL_->setFont(ui::Font::systemFont(hollin::Util::isIPad() ? 24 : 20));
  appTitleL_->setText(hollin::Util::appName());
  hollin::addSubviews(*this, {logoImgV_, appTitleL_});

  logoImgV_->makeConstraints([this](ui::ConstraintMaker& make) {
    make.width().height().equalTo(100);
    make.centerX().equalToSuperview();
    // The 100-point logo thus spans from 150 to 50 points above the centre.
    make.bottom().equalTo(centerYAnchor()).offset(-50);
  });
  appTitleL_->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerX().equalToSuperview();
    // The inset is read once, during construction: 34 gives 40 + 34 = 74.
    make.bottom().equalToSuperview().offset(-(40 + hollin::Util::safeAreaInsets().bottom));
  });
}

}  // namespace brenvik
