/*
 * Registers the picture-on-the-left layout and fetches it by the same name.
 */
#include "Brenvik/Main/Filter/View/BVCardTableViewCell.h"

namespace brenvik {
namespace {

constexpr const char* kCardCellLayoutName = "BVCardTableViewCell";
// The cell type is deduced from the width field; being a help card, it gets a help button.
const ui::NibRegistration kCardCellLayout(kCardCellLayoutName, cardLayout(CardArrangement::imageLeft,
                                                          &BVCardTableViewCell::actionBtnWidthConstraint));

}  // namespace

std::shared_ptr<ui::Nib> BVCardTableViewCell::nib() { return ui::Nib::named(kCardCellLayoutName); }

}  // namespace brenvik
