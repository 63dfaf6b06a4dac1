#pragma once

#include <memory>

#include "Brenvik/Main/Filter/View/BVCardTableViewCell.h"

namespace brenvik {

// A feature card with its picture on the right; otherwise as BVCardTableViewCell.
class BVCardRightImgTableViewCell : public BVCardTableViewCell {
 public:
  using BVCardTableViewCell::BVCardTableViewCell;

  // The layout file "BVCardRightImgTableViewCell".
  static std::shared_ptr<ui::Nib> nib();
};

}  // namespace brenvik
