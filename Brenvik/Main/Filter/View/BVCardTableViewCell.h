#pragma once

#include <memory>

#include "Brenvik/Main/Filter/View/BVCardCell.h"
#include "platform/ui/Nib.h"

namespace brenvik {

// A feature card with its picture beside the title, and a help button.
class BVCardTableViewCell : public BVHelpCardCell {
 public:
  using BVHelpCardCell::BVHelpCardCell;

  // The layout file "BVCardTableViewCell".
  static std::shared_ptr<ui::Nib> nib();

  std::shared_ptr<ui::Constraint> actionButtonWidth() const override { return actionBtnWidthConstraint.lock(); }

  std::weak_ptr<ui::Constraint> actionBtnWidthConstraint;
};

}  // namespace brenvik
