#pragma once

#include <memory>

#include "Brenvik/Main/Home/View/BVHomeSwitchCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Nib.h"

namespace brenvik {

// The phone's switch card, loaded from the layout file "BVSwitchCollectionViewCell": a shadowed
// card with its picture, icon, title, description, on/off word and a switch scaled to 0.7.
class BVSwitchCollectionViewCell : public BVHomeSwitchCell {
 public:
  // The layout file, registered on first use.
  static std::shared_ptr<ui::Nib> nib();

  void awakeFromNib() override;

  std::shared_ptr<ui::Switch> cardSwitch() const override { return switchButton.lock(); }
  std::shared_ptr<ui::Label> onOffWordLabel() const override { return switchLabel.lock(); }

  std::weak_ptr<ui::ImageView> bgImageView;
  std::weak_ptr<ui::ImageView> iconImageView;
  std::weak_ptr<ui::Label> titleLabel;
  std::weak_ptr<ui::Label> descLabel;
  std::weak_ptr<ui::Label> switchLabel;
  std::weak_ptr<ui::Switch> switchButton;

 protected:
  void showModel(const BVHomeSwitchModel& model) override;
};

inline constexpr const char* kSwitchCellLayoutName = "BVSwitchCollectionViewCell";

}  // namespace brenvik
