/*
 * Registers the picture-on-top layout and fetches it by the same name.
 */
#include "Brenvik/Main/Filter/View/BVCardTopImgTableViewCell.h"

namespace brenvik {
namespace {

constexpr const char* kTopImgCellLayoutName = "BVCardTopImgTableViewCell";
// The deduced cell is not a BVHelpCardCell, so the layout is built without a help button.
const ui::NibRegistration kTopImgCellLayout(kTopImgCellLayoutName, cardLayout(CardArrangement::imageTop,
                                                          &BVCardTopImgTableViewCell::actionBtnWidthContraint));

}  // namespace

std::shared_ptr<ui::Nib> BVCardTopImgTableViewCell::nib() { return ui::Nib::named(kTopImgCellLayoutName); }

}  // namespace brenvik
