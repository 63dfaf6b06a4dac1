/*
 * Runs the common life of the switch-row screens. The table is made on first request, normally
 * when viewDidLoad adds it to the view, with this controller as its data source and delegate.
 * Subclasses answer the row questions and get their cells through dequeueRow. The navigation bar
 * is shown on appearing and hidden again on disappearing.
 */
#include "Brenvik/Main/Filter/VC/SwitchRowsViewController.h"

#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {

SwitchRowsViewController::SwitchRowsViewController(std::string titleKey, ui::EdgeInsets contentInset)
    : titleKey_(std::move(titleKey)), contentInset_(contentInset) {}

SwitchRowsViewController::~SwitchRowsViewController() { hollin::LLog("", __FILE__, "deinit"); }

void SwitchRowsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(hollin::__(titleKey_));
  view()->setBackgroundColor(ThemeColors::since13(ThemeColors::background(), 0xFFFFFF));
  hollin::addSubviews(*view(), {tableView()});
  // The constraints refer to the superview, so the table must already have been added to the view.
  tableView()->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
}

void SwitchRowsViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  setNavigationBarShown(*this, true);
}

void SwitchRowsViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setNavigationBarShown(*this, false);
}

const std::shared_ptr<ui::TableView>& SwitchRowsViewController::tableView() {
  if (!tableView_) {
    tableView_ = makeFilterTable(ui::TableViewStyle::grouped, contentInset_, self<SwitchRowsViewController>());
    // The identifier must be the one dequeueRow asks for; registering here means the table has the
    // cell before any row is requested.
    tableView_->registerNib(BVSpecialLangTableViewCell::nib(), kSpecialLangCellIdentifier);
  }
  return tableView_;
}

double SwitchRowsViewController::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return 64; }

void SwitchRowsViewController::didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRow(indexPath, true);
}

std::shared_ptr<BVSpecialLangTableViewCell> SwitchRowsViewController::dequeueRow(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
  // The cast gives null for a cell of another class, and subclasses use the result without
  // checking, so the identifier must stay tied to this cell class.
  return std::dynamic_pointer_cast<BVSpecialLangTableViewCell>(
      tableView.dequeueReusableCell(kSpecialLangCellIdentifier, indexPath));
}

}  // namespace brenvik
