#pragma once

#include <memory>

#include "Brenvik/Main/Home/View/BVHomeSwitchCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Nib.h"

namespace brenvik {

// The iPad's switch card, loaded from the layout file "BVSwiftIPadCollectionViewCell": one card
// per row, rounded, without shadow or scaling.
class BVSwiftIPadCollectionViewCell : public BVHomeSwitchCell {
 public:
  // The layout file, registered on first use.
  static std::shared_ptr<ui::Nib> nib();

  void awakeFromNib() override;

  std::shared_ptr<ui::Switch> cardSwitch() const override { return switchButton.lock(); }
  std::shared_ptr<ui::Label> onOffWordLabel() const override { return onOffLabel.lock(); }

  std::weak_ptr<ui::ImageView> bgImageView;
  std::weak_ptr<ui::ImageView> iconImageView;
  std::weak_ptr<ui::Label> mainTitleLabel;
  std::weak_ptr<ui::Label> subTitleLabel;
  std::weak_ptr<ui::Label> onOffLabel;
  std::weak_ptr<ui::Switch> switchButton;

 protected:
  void showModel(const BVHomeSwitchModel& model) override;
};

inline constexpr const char* kIPadSwitchCellLayoutName = "BVSwiftIPadCollectionViewCell";

}  // namespace brenvik
