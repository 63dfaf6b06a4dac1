#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Constraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// A list row with a switch, loaded from the layout file "BVSpecialLangTableViewCell": icon, title,
// subtitle, switch (drawn at 0.85 scale) and divider. Each change a person makes to the switch
// goes to the handler, when one is set.
class BVSpecialLangTableViewCell : public ui::TableViewCell {
 public:
  using SwitchValueChangedHandler = std::function<void(bool isOn)>;
  using ui::TableViewCell::TableViewCell;

  static std::shared_ptr<ui::Nib> nib();

  // The selection haptic on the switch's touch-down, and the row colours.
  void awakeFromNib() override;
  void setSelected(bool selected, bool animated) override;
  void switchButtonValueDidChanged(ui::Control& sender);
  void setSwitchValueChangedHandler(SwitchValueChangedHandler handler) { handler_ = std::move(handler); }

  std::weak_ptr<ui::ImageView> iconImageView;
  std::weak_ptr<ui::Label> mainTitleLabel;
  std::weak_ptr<ui::Label> subTitleLabel;
  std::weak_ptr<ui::Switch> switchButton;
  std::weak_ptr<ui::View> dividedLine;
  std::weak_ptr<ui::Constraint> iconImageHeightConstraint;
  std::weak_ptr<ui::Constraint> subTitleBottomConstraint;
  std::weak_ptr<ui::Constraint> mainTitleTopConstraint;

 private:
  SwitchValueChangedHandler handler_;
};

inline constexpr const char* kSpecialLangCellIdentifier = "BVSpecialLangTableViewCell";

}  // namespace brenvik
