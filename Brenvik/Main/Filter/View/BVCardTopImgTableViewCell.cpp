#include "Brenvik/Main/Filter/View/BVCardTopImgTableViewCell.h"

namespace brenvik {
namespace {

constexpr const char* kLayoutName = "BVCardTopImgTableViewCell";
const ui::NibRegistration kLayout(kLayoutName, cardLayout(CardArrangement::imageTop,
                                                          &BVCardTopImgTableViewCell::actionBtnWidthContraint));

}  // namespace

std::shared_ptr<ui::Nib> BVCardTopImgTableViewCell::nib() { return ui::Nib::named(kLayoutName); }

}  // namespace brenvik
