#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Constraint.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarItem.h"

namespace brenvik {

// One button of the bubble tab bar. Folded it shows only its icon; unfolded it shows the icon and
// the item's title on a tinted pill. Selection swaps two pairs of constraints and animates the
// pill, the title and the icon's tint.
class CBTabBarButton : public ui::Control {
 public:
  explicit CBTabBarButton(std::shared_ptr<ui::TabBarItem> item);
  explicit CBTabBarButton(ui::Rect frame = {});

  // Setting it folds or unfolds at once; the same value changes nothing.
  bool isSelected() const override { return isSelected_; }
  void setSelected(bool selected) override;
  // Stores the flag, refreshes the icon and folds or unfolds over `animationDuration`.
  void setSelected(bool selected, double animationDuration);

  const std::shared_ptr<ui::TabBarItem>& item() const { return item_; }
  void setItem(std::shared_ptr<ui::TabBarItem> item);

  void setTintColor(std::optional<ui::Color> color) override;
  void layoutSubviews() override;

  // The steps the bar drives directly: the flag alone, the icon refresh, and the two animations.
  void markSelected(bool selected) { isSelected_ = selected; }
  void refreshIcon();
  void fold(double duration);
  void unfold(double duration);

  // The icon: the selected (or plain) image tinted while selected, the plain image otherwise.
  std::shared_ptr<ui::Image> currentImage() const;

  bool rightToLeft() const { return rightToLeft_; }
  const std::shared_ptr<ui::ImageView>& tabImage() const { return tabImage_; }
  const std::shared_ptr<ui::Label>& tabLabel() const { return tabLabel_; }
  const std::shared_ptr<ui::View>& tabBg() const { return tabBg_; }

  static constexpr double kBgHeight = 42;

 private:
  void updateFromItem();
  void updateTintColors();
  void configureSubviews();

  bool rightToLeft_ = false;
  bool isSelected_ = false;
  std::shared_ptr<ui::TabBarItem> item_;
  std::shared_ptr<ui::ImageView> tabImage_ = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::Label> tabLabel_ = std::make_shared<ui::Label>();
  std::shared_ptr<ui::View> tabBg_ = std::make_shared<ui::View>();
  std::shared_ptr<ui::Constraint> csFoldedBgTrailing_;
  std::shared_ptr<ui::Constraint> csUnfoldedBgTrailing_;
  std::shared_ptr<ui::Constraint> csFoldedLblLeading_;
  std::shared_ptr<ui::Constraint> csUnfoldedLblLeading_;
};

}  // namespace brenvik
