/*
 * Supplies the single row of a table whose layout and navigation the base class handles. When a
 * cell is requested, it gets a fixed image, the title at the row's index and a subtitle formatted
 * with the language count from UD.
 */
#include "Brenvik/Main/Filter/VC/BVOtherFilterViewController.h"

#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/foundation/Format.h"

namespace brenvik {

BVOtherFilterViewController::BVOtherFilterViewController()
    : SwitchRowsViewController("其他过滤器", {10, 0, 30, 0}), titlesForRow_{"Brenvik Annoyances"} {}

int BVOtherFilterViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(titlesForRow_.size());
}

std::shared_ptr<ui::TableViewCell> BVOtherFilterViewController::cellForRowAt(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
  std::shared_ptr<BVSpecialLangTableViewCell> cell = dequeueRow(tableView, indexPath);
  // The cell's views are held weakly, so each is locked before use and skipped when gone.
  if (auto icon = cell->iconImageView.lock()) icon->setImage(ui::Image::named("Filter_Other_List"));
  if (auto title = cell->mainTitleLabel.lock()) title->setText(titlesForRow_[static_cast<size_t>(indexPath.row)]);
  if (auto subtitle = cell->subTitleLabel.lock()) {
    // The count is read each time the row is built, so an open screen keeps the old number until
    // then.
    subtitle->setText(foundation::format(hollin::__("拦截规则的数量"), {UD::enabledLanguageCount()}));
  }
  cell->setSwitchValueChangedHandler([](bool) {});
  return cell;
}

}  // namespace brenvik
