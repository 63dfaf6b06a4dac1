#include "Brenvik/Main/Filter/View/BVCardTableViewCell.h"

namespace brenvik {
namespace {

constexpr const char* kLayoutName = "BVCardTableViewCell";
const ui::NibRegistration kLayout(kLayoutName, cardLayout(CardArrangement::imageLeft,
                                                          &BVCardTableViewCell::actionBtnWidthConstraint));

}  // namespace

std::shared_ptr<ui::Nib> BVCardTableViewCell::nib() { return ui::Nib::named(kLayoutName); }

}  // namespace brenvik
