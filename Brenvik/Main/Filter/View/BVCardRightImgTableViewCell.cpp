#include "Brenvik/Main/Filter/View/BVCardRightImgTableViewCell.h"

namespace brenvik {
namespace {

constexpr const char* kLayoutName = "BVCardRightImgTableViewCell";
const ui::NibRegistration kLayout(
    kLayoutName, cardLayout<BVCardRightImgTableViewCell>(CardArrangement::imageRight,
                                                         &BVCardRightImgTableViewCell::actionBtnWidthConstraint));

}  // namespace

std::shared_ptr<ui::Nib> BVCardRightImgTableViewCell::nib() { return ui::Nib::named(kLayoutName); }

}  // namespace brenvik
