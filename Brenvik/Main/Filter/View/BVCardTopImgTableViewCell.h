#pragma once

#include <memory>

#include "Brenvik/Main/Filter/View/BVCardCell.h"
#include "platform/ui/Nib.h"

namespace brenvik {

// A feature card with its picture on top; it has no help button.
class BVCardTopImgTableViewCell : public BVCardCell {
 public:
  using BVCardCell::BVCardCell;

  // The layout file "BVCardTopImgTableViewCell".
  static std::shared_ptr<ui::Nib> nib();

  std::shared_ptr<ui::Constraint> actionButtonWidth() const override { return actionBtnWidthContraint.lock(); }

  std::weak_ptr<ui::Constraint> actionBtnWidthContraint;
};

}  // namespace brenvik
