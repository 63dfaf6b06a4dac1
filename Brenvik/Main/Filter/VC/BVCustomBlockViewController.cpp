/*
 * Shows a table with two rows, one for the allow list and one for the block list, and opens the
 * editor of the one tapped. listOfRow() links a row to its list for both drawing and tapping, and
 * the list's traits supply icon and title. The screen keeps no domains itself: each cell reads the
 * stored list when it is drawn, and reloading the table on every appearance brings the counts up
 * to date.
 */
#include "Brenvik/Main/Filter/VC/BVCustomBlockViewController.h"

#include "Brenvik/Main/Filter/VC/BVCustomListViewController.h"
#include "Brenvik/Main/Filter/VC/BlockList.h"
#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Main/Filter/View/BVFilterTableViewCell.h"
#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/foundation/Format.h"

namespace brenvik {
namespace {

// Row 0 is the allow list and any other row the block list, which fits the two rows
// numberOfRowsInSection reports. A third row would need a change in both places.
BlockList listOfRow(int row) { return row == 0 ? BlockList::whitelist : BlockList::blacklist; }

}  // namespace

void BVCustomBlockViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(hollin::__("自定义过滤器"));
  view()->setBackgroundColor(ThemeColors::since13(ThemeColors::background(), 0xFFFFFF));
  hollin::addSubviews(*view(), {tableView()});
  tableView()->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
}

void BVCustomBlockViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Coming back from the editor does not load the view again, so the reload has to happen here for
  // a changed number of domains to show.
  tableView()->reloadData();
  // Paired with viewWillDisappear: this screen shows the navigation bar while it is visible and
  // hides it on leaving.
  setNavigationBarShown(*this, true);
}

void BVCustomBlockViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  setNavigationBarShown(*this, false);
}

// Built on first use, so viewDidLoad and viewWillAppear can both call it without caring which
// comes first.
const std::shared_ptr<ui::TableView>& BVCustomBlockViewController::tableView() {
  if (!tableView_) {
    tableView_ = makeFilterTable(ui::TableViewStyle::grouped, {10, 0, 30, 0}, self<BVCustomBlockViewController>());
    // The identifier has to be registered before the table is asked to dequeue a cell with it, so
    // this happens as part of building the table.
    tableView_->registerNib(BVFilterTableViewCell::nib(), kFilterCellIdentifier);
  }
  return tableView_;
}

int BVCustomBlockViewController::numberOfRowsInSection(ui::TableView&, int) { return 2; }

double BVCustomBlockViewController::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return 64; }

std::shared_ptr<ui::TableViewCell> BVCustomBlockViewController::cellForRowAt(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
  const BlockList list = listOfRow(indexPath.row);
  const BlockListTraits& traits = traitsOf(list);
  auto cell =
      std::dynamic_pointer_cast<BVFilterTableViewCell>(tableView.dequeueReusableCell(kFilterCellIdentifier, indexPath));
  const size_t count = storedDomains(list).size();
  // The cell's subviews are held weakly, so each is locked before use and skipped if it is gone.
  if (auto icon = cell->iconImageView.lock()) icon->setImage(ui::Image::named(traits.rowIcon));
  if (auto title = cell->mainTitleLabel.lock()) title->setText(hollin::__(traits.title));
  if (auto subtitle = cell->subTitleLabel.lock()) {
    // The number is put into the translated text by format(), which lets each language place it
    // where it belongs.
    subtitle->setText(foundation::format(hollin::__("拦截规则的数量"), {count}));
  }
  return cell;
}

void BVCustomBlockViewController::didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Clears the highlight, so the row is not still selected when the user returns.
  tableView.deselectRow(indexPath, true);
  pushFrom(*this, std::make_shared<BVCustomListViewController>(listOfRow(indexPath.row)));
}

}  // namespace brenvik
