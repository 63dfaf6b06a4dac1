#pragma once

#include <memory>

#include "Brenvik/Main/Filter/View/BVCardCell.h"
#include "platform/ui/Nib.h"

namespace brenvik {

// A feature card with its picture on the right, and a help button.
class BVCardRightImgTableViewCell : public BVHelpCardCell {
 public:
  using BVHelpCardCell::BVHelpCardCell;

  // The layout file "BVCardRightImgTableViewCell".
  static std::shared_ptr<ui::Nib> nib();

  std::shared_ptr<ui::Constraint> actionButtonWidth() const override { return actionBtnWidthConstraint.lock(); }

  std::weak_ptr<ui::Constraint> actionBtnWidthConstraint;
};

}  // namespace brenvik
