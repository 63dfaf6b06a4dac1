/*
 * Registers the picture-on-the-right layout under a name, by which nib() finds it.
 */
#include "Brenvik/Main/Filter/View/BVCardRightImgTableViewCell.h"

namespace brenvik {
namespace {

constexpr const char* kRightImgCellLayoutName = "BVCardRightImgTableViewCell";
// The cell type is spelled out because the width field belongs to the base class, which deduction
// would pick.
const ui::NibRegistration kRightImgCellLayout(
    kRightImgCellLayoutName, cardLayout<BVCardRightImgTableViewCell>(CardArrangement::imageRight,
                                                         &BVCardRightImgTableViewCell::actionBtnWidthConstraint));

}  // namespace

std::shared_ptr<ui::Nib> BVCardRightImgTableViewCell::nib() { return ui::Nib::named(kRightImgCellLayoutName); }

}  // namespace brenvik
