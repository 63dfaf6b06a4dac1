/*
 * Lays out a tab button whose width follows its state: constraints chain the icon, and when
 * unfolded also the title, from the leading edge to the trailing one. configureSubviews builds
 * both pairs of state constraints and has to run before fold or unfold, which swap them.
 * setSelected stores the flag first, because currentImage reads it, then refreshes the icon and
 * starts the matching animation. A new item or tint changes images, text and colours but leaves
 * the constraints alone.
 */
#include "Brenvik/Main/TabBar/CBTabBarButton.h"

#include "Brenvik/Main/TabBar/CBTabBarItem.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/ui/Font.h"

namespace brenvik {
namespace {

constexpr double kIconInset = 21;
constexpr double kTitleGap = 10.5;
constexpr double kIconRefreshDuration = 0.05;
constexpr double kPillAlpha = 0.2;

}  // namespace

CBTabBarButton::CBTabBarButton(std::shared_ptr<ui::TabBarItem> item) : ui::Control(ui::Rect{}) {
  // Replaces the default image view before configureSubviews adds and constrains it. The image is
  // read here because the next line moves `item` away.
  tabImage_ = std::make_shared<ui::ImageView>(item ? item->image() : nullptr);
  setItem(std::move(item));
  configureSubviews();
}

CBTabBarButton::CBTabBarButton(ui::Rect frame) : ui::Control(frame) { configureSubviews(); }

void CBTabBarButton::setSelected(bool selected) {
  if (selected == isSelected_) return;
  isSelected_ = selected;
  refreshIcon();
  selected ? unfold(0) : fold(0);
}

// Unlike the one-argument form, this has no early return, so passing the current value runs the
// refresh and the animation again.
void CBTabBarButton::setSelected(bool selected, double animationDuration) {
  isSelected_ = selected;
  refreshIcon();
  selected ? unfold(animationDuration) : fold(animationDuration);
}

void CBTabBarButton::setItem(std::shared_ptr<ui::TabBarItem> item) {
  item_ = std::move(item);
  updateFromItem();
}

void CBTabBarButton::updateFromItem() {
  tabImage_->setImage(currentImage());
  tabLabel_->setText(item_ ? item_->title() : "");
  // A plain ui::TabBarItem fails the cast, so the tint and direction taken from an earlier item
  // stay in place. A CBTabBarItem without a tint likewise keeps the button's current one.
  if (auto* item = dynamic_cast<CBTabBarItem*>(item_.get())) {
    if (item->tintColor()) setTintColor(item->tintColor());
    rightToLeft_ = item->rightToLeft();
  }
}

std::shared_ptr<ui::Image> CBTabBarButton::currentImage() const {
  if (!item_) return nullptr;
  if (!isSelected_) return item_->image();
  const std::shared_ptr<ui::Image>& image = item_->selectedImage() ? item_->selectedImage() : item_->image();
  return hollin::tinted(image, tintColor());
}

void CBTabBarButton::refreshIcon() {
  ui::View::transition(*tabImage_, kIconRefreshDuration, ui::kAnimationBeginFromCurrentState,
                       [this] { tabImage_->setImage(currentImage()); });
}

void CBTabBarButton::setTintColor(std::optional<ui::Color> color) {
  // The base call comes first because updateTintColors reads the colour back through tintColor().
  ui::Control::setTintColor(std::move(color));
  updateTintColors();
}

void CBTabBarButton::updateTintColors() {
  const ui::Color tint = tintColor();
  // An unselected icon keeps the black that fold gives it; the title and pill take the new tint
  // even while their alpha is 0.
  if (isSelected_) tabImage_->setTintColor(tint);
  tabLabel_->setTextColor(tint);
  tabBg_->setBackgroundColor(tint.withAlphaComponent(kPillAlpha));
}

void CBTabBarButton::configureSubviews() {
  tabImage_->setContentMode(ui::ContentMode::center);
  tabImage_->setTranslatesAutoresizingMaskIntoConstraints(false);
  for (ui::LayoutAxis axis : {ui::LayoutAxis::horizontal, ui::LayoutAxis::vertical}) {
    // The icon neither stretches nor shrinks, so the button's width can be derived from it.
    tabImage_->setContentHuggingPriority(ui::kLayoutPriorityRequired, axis);
    tabImage_->setContentCompressionResistancePriority(ui::kLayoutPriorityRequired, axis);
  }
  tabLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  tabLabel_->setFont(ui::Font::systemFont(14));
  tabLabel_->setAdjustsFontSizeToFitWidth(true);
  tabBg_->setTranslatesAutoresizingMaskIntoConstraints(false);
  tabBg_->setUserInteractionEnabled(false);

  hollin::addSubviews(*this, {tabBg_, tabLabel_, tabImage_});

  using ui::Constraint;
  using ui::LayoutRelation;
  Constraint::activate({
      Constraint::make(tabBg_->leadingAnchor(), LayoutRelation::equal, leadingAnchor()),
      Constraint::make(tabBg_->centerYAnchor(), LayoutRelation::equal, centerYAnchor()),
      Constraint::make(tabBg_->trailingAnchor(), LayoutRelation::equal, trailingAnchor()),
      Constraint::make(tabBg_->heightAnchor(), LayoutRelation::equal, kBgHeight),
      Constraint::make(tabImage_->leadingAnchor(), LayoutRelation::equal, tabBg_->leadingAnchor(), 1, kIconInset),
      Constraint::make(tabImage_->centerYAnchor(), LayoutRelation::equal, tabBg_->centerYAnchor()),
      Constraint::make(tabLabel_->centerYAnchor(), LayoutRelation::equal, centerYAnchor()),
  });
  // With a 24-point icon and a 40-point title, the folded width is 21 + 24 + 21 = 66 and the
  // unfolded width 21 + 24 + 10.5 + 40 + 21 = 116.5.
  csFoldedLblLeading_ = Constraint::make(tabLabel_->leadingAnchor(), LayoutRelation::equal, leadingAnchor());
  csUnfoldedLblLeading_ =
      Constraint::make(tabLabel_->leadingAnchor(), LayoutRelation::equal, tabImage_->trailingAnchor(), 1, kTitleGap);
  csFoldedBgTrailing_ =
      Constraint::make(tabImage_->trailingAnchor(), LayoutRelation::equal, trailingAnchor(), 1, -kIconInset);
  csUnfoldedBgTrailing_ =
      Constraint::make(tabLabel_->trailingAnchor(), LayoutRelation::equal, trailingAnchor(), 1, -kIconInset);

  // Activates the first pair; until then nothing places the title horizontally or ties the icon to
  // the trailing edge.
  fold(0);
  setNeedsLayout();
}

void CBTabBarButton::fold(double duration) {
  // The old pair goes first: with both active, the title's leading edge and the button's trailing
  // edge would each have two conflicting positions.
  ui::Constraint::deactivate({csUnfoldedLblLeading_, csUnfoldedBgTrailing_});
  ui::Constraint::activate({csFoldedLblLeading_, csFoldedBgTrailing_});
  ui::View::animate(duration, [this] { tabBg_->setAlpha(0); });
  // The title is gone before the pill: for a duration of 0.5 it fades within 0.2.
  ui::View::animate(0.4 * duration, [this] { tabLabel_->setAlpha(0); });
  ui::View::transition(*tabImage_, duration, ui::kAnimationTransitionCrossDissolve,
                       [this] { tabImage_->setTintColor(ui::Color::black()); });
}

void CBTabBarButton::unfold(double duration) {
  ui::Constraint::deactivate({csFoldedLblLeading_, csFoldedBgTrailing_});
  ui::Constraint::activate({csUnfoldedLblLeading_, csUnfoldedBgTrailing_});
  ui::View::animate(duration, [this] { tabBg_->setAlpha(1); });
  // The title waits for the first half and appears in the second: for a duration of 0.5 it starts
  // at 0.25 and ends with the pill.
  ui::View::animate(0.5 * duration, 0.5 * duration, 0, [this] { tabLabel_->setAlpha(1); });
  ui::View::transition(*tabImage_, duration, ui::kAnimationTransitionCrossDissolve,
                       [this] { tabImage_->setTintColor(tintColor()); });
}

void CBTabBarButton::layoutSubviews() {
  ui::Control::layoutSubviews();
  // Half the height gives round ends, 21 for the 42-point pill. It is set after the base layout
  // and again on each pass, so it follows the frame.
  tabBg_->layer().cornerRadius = tabBg_->frame().height() / 2;
}

}  // namespace brenvik
