/*
 * Lays out a title and a switch in one strip. The getters create both views on first use, so the
 * constructor can add them, attach the haptic and then constrain them.
 */
#include "Brenvik/Main/Filter/View/BVListSwitchView.h"

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Haptica/Haptic.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"

namespace brenvik {

BVListSwitchView::BVListSwitchView(ui::Rect frame) : ui::View(frame) {
  hollin::addSubviews(*this, {titleLabel(), onOff()});
  // Bound to touch-down, so the feedback comes as the finger lands, before the switch changes its
  // value.
  haptica::addHaptic(*onOff(), haptica::Haptic::selection(), ui::ControlEvent::touchDown);
  titleLabel()->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerY().equalToSuperview();
    make.left().equalToSuperview().inset(16);
  });
  onOff()->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerY().equalToSuperview();
    // An inset counts inward from either side, so the right edge takes 16 without a minus sign.
    make.right().equalToSuperview().inset(16);
  });
}

const std::shared_ptr<ui::Label>& BVListSwitchView::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setTextColor(ThemeColors::since13(ThemeColors::text(), 0x0A2340));
    titleLabel_->setFont(ui::Font::systemFont(16));
  }
  return titleLabel_;
}

const std::shared_ptr<ui::Switch>& BVListSwitchView::onOff() {
  if (!onOff_) {
    onOff_ = std::make_shared<ui::Switch>();
    onOff_->setOnTintColor(hollin::Util::getColor(hollin::UIColor(0x0A2340, 1.0), ui::Color::systemGreen()));
  }
  return onOff_;
}

}  // namespace brenvik
