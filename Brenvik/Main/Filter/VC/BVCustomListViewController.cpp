/*
 * Edits one domain list, allow or block, with a switch that turns it on or off. The table draws
 * from result_, a copy of the stored list; additions and deletions go through storeDomainsAndSave,
 * and both the copy and the table are refreshed after it. The entry sheet is driven by the
 * keyboard: focusing its text field raises the keyboard, whose notification shows the sheet and
 * moves it up, and hiding the keyboard fades it out. The stored switch decides whether the add
 * button exists, so it must be written before setupNavigationItem runs.
 */
#include "Brenvik/Main/Filter/VC/BVCustomListViewController.h"

#include "Brenvik/Main/Filter/VC/CustomRules.h"
#include "Brenvik/Main/Filter/VC/DomainListChange.h"
#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Main/Filter/VC/LinkHost.h"
#include "Brenvik/Main/Filter/View/BVListTableViewCell.h"
#include "Brenvik/Util/ThemeColors.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Format.h"
#include "platform/mmkv/MMKV.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"

namespace brenvik {
namespace {

// Reads as off both when the store is unavailable and when the switch has not been stored yet.
bool storedSwitch(BlockList type) {
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  return store && store->getBoolForKey(std::string(traitsOf(type).switchKey), false);
}

// A notification without a duration gives 0, so the change happens without a visible animation.
double durationOf(const foundation::Notification& notification) {
  const double* duration = notification.value<double>(ui::UIKeyboardAnimationDurationUserInfoKey);
  return duration ? *duration : 0;
}

}  // namespace

// Sets the switch from the store before the view loads; viewDidLoad then takes the state from the
// control. Only switchView() is touched here, which is built without a reference to this screen,
// unlike tableView().
BVCustomListViewController::BVCustomListViewController(BlockList type) : type_(type) {
  setTitle(hollin::__(traitsOf(type).title));
  const bool isOn = storedSwitch(type);
  switchView()->onOff()->setOn(isOn);
  switchView()->titleLabel()->setText(hollin::__(isOn ? "启用中" : "停用中"));
}

void BVCustomListViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setupNavigationItem();
  view()->setBackgroundColor(ThemeColors::since13(ThemeColors::background(), 0xFFFFFF));
  // All three are added before any constraint is made, because the table's top edge is tied to the
  // switch view and both need a common ancestor by then. The sheet comes last, so it lies above
  // the other two.
  hollin::addSubviews(*view(), {switchView(), tableView(), toolBar()});
  switchView()->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview();
    make.top().equalToSuperview().offset(hollin::Util::safeAreaInsets().top + 68);
    make.height().equalTo(44);
  });
  tableView()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().bottom().equalToSuperview();
    make.top().equalTo(switchView()->bottomAnchor()).offset(16);
  });
  toolBar()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().top().equalToSuperview();
    // Kept so that the keyboard handlers can move the lower edge later; the other edges stay fixed
    // to the superview.
    toolBarBottom_ = make.bottom().equalToSuperview().constraint();
  });
  // Stays hidden until the keyboard is about to show; see keyboardWillChange.
  toolBar()->setHidden(true);
  showSwitchState(switchView()->onOff()->isOn());

  std::shared_ptr<BVCustomListViewController> strong = self<BVCustomListViewController>();
  switchView()->onOff()->addTarget(strong, &BVCustomListViewController::clickOnOffTapped,
                                   ui::ControlEvent::valueChanged);
  toolBar()->cancelButton()->addTarget(strong, &BVCustomListViewController::clickCancelButton,
                                       ui::ControlEvent::touchUpInside);
  toolBar()->addButton()->addTarget(strong, &BVCustomListViewController::clickAddLinkButton,
                                    ui::ControlEvent::touchUpInside);
  toolBar()->textField()->addTarget(strong, &BVCustomListViewController::textFieldEditingChanged,
                                    ui::ControlEvent::editingChanged);
  toolBar()->contentLabel()->setText(
      foundation::format(hollin::__(traitsOf(type_).addHint), {hollin::Util::appName()}));

  // The observers are stored in members of this screen, so a strong reference in their handlers
  // would keep the screen alive through itself.
  std::weak_ptr<BVCustomListViewController> weakSelf = strong;
  // Wraps a member function as a notification handler that does nothing once the screen is gone,
  // which saves repeating the lock for each of the three observers.
  auto observe = [weakSelf](void (BVCustomListViewController::*action)(const foundation::Notification&)) {
    return [weakSelf, action](const foundation::Notification& notification) {
      if (auto screen = weakSelf.lock()) (*screen.*action)(notification);
    };
  };
  // Registered after the constraints are made, since the two keyboard handlers use toolBarBottom_
  // without checking it.
  keyboardShows_ =
      ScopedObserver(ui::UIKeyboardWillShowNotification, observe(&BVCustomListViewController::keyboardWillChange));
  // keyboardFrameChanged is the handler for hiding, in spite of its name; showing goes to
  // keyboardWillChange.
  keyboardHides_ =
      ScopedObserver(ui::UIKeyboardWillHideNotification, observe(&BVCustomListViewController::keyboardFrameChanged));
  becomesActive_ =
      ScopedObserver(ui::UIApplicationDidBecomeActiveNotification, observe(&BVCustomListViewController::becomeActive));
  reloadResult();
}

void BVCustomListViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Undone in viewWillDisappear, so the bar is shown just while this screen is up.
  setNavigationBarShown(*this, true);
}

void BVCustomListViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setNavigationBarShown(*this, false);
}

void BVCustomListViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
  BaseViewController::traitCollectionDidChange(previous);
  // A change between light and dark builds the add button again and so fetches its icon anew. The
  // icon is drawn in its original colours, so the bar's tint would not adapt it. Other trait
  // changes, such as a size class, are ignored.
  if (device::systemVersionAtLeast("13.0") && traitCollection().hasDifferentColorAppearance(previous)) {
    setupNavigationItem();
  }
}

const std::shared_ptr<BVAddLinkView>& BVCustomListViewController::toolBar() {
  if (!toolBar_) toolBar_ = std::make_shared<BVAddLinkView>();
  return toolBar_;
}

const std::shared_ptr<ui::TableView>& BVCustomListViewController::tableView() {
  // The table is set up completely before it goes into tableView_, and later calls return the same
  // object.
  if (!tableView_) {
    auto table = std::make_shared<ui::TableView>();
    std::shared_ptr<BVCustomListViewController> strong = self<BVCustomListViewController>();
    table->setDataSource(strong);
    table->setDelegate(strong);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::none);
    table->setBackgroundColor(ui::Color::clear());
    table->registerClass<BVListTableViewCell>(kListCellIdentifier);
    tableView_ = std::move(table);
  }
  return tableView_;
}

const std::shared_ptr<BVListSwitchView>& BVCustomListViewController::switchView() {
  if (!switchView_) switchView_ = std::make_shared<BVListSwitchView>();
  return switchView_;
}

void BVCustomListViewController::setupNavigationItem() {
  // Large titles exist from iOS 11 on, hence the version check.
  if (device::systemVersionAtLeast("11.0")) {
    navigationItem().setLargeTitleDisplayMode(ui::LargeTitleDisplayMode::never);
  }
  // Leaves without touching the right item, so this method adds or replaces the button but does
  // not remove it. Removing it is up to clickOnOffTapped.
  if (!storedSwitch(type_)) return;
  // The button belongs to this screen's navigation item, so a strong reference in its action would
  // form a cycle.
  std::weak_ptr<BVCustomListViewController> weakSelf = self<BVCustomListViewController>();
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::Image::named("Filter_AddIcon")->withRenderingMode(ui::ImageRenderingMode::alwaysOriginal),
      ui::BarButtonItemStyle::plain, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->clickAddButton();
      }));
}

// A list that is off keeps its domains; the table is merely hidden.
void BVCustomListViewController::showSwitchState(bool isOn) {
  switchView()->titleLabel()->setText(hollin::__(isOn ? "启用中" : "停用中"));
  tableView()->setHidden(!isOn);
}

// Changes just the copy. The table must be reloaded afterwards, because its row count and cells
// both come from result_.
void BVCustomListViewController::reloadResult() { result_ = storedDomains(type_); }

// Takes the whole new list, not a single change. The callback reads the store again instead of
// using the list passed in, so the table shows what was actually stored. The weak reference allows
// for the screen being closed before the callback runs.
void BVCustomListViewController::storeDomainsAndSave(std::vector<std::string> domains) {
  std::weak_ptr<BVCustomListViewController> weakSelf = self<BVCustomListViewController>();
  changeStoredDomains(type_, std::move(domains), [weakSelf] {
    if (auto strong = weakSelf.lock()) {
      strong->reloadResult();
      strong->tableView()->reloadData();
    }
  });
}

int BVCustomListViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(result_.size()); }

double BVCustomListViewController::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return 64; }

std::shared_ptr<ui::TableViewCell> BVCustomListViewController::cellForRowAt(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<BVListTableViewCell>(tableView.dequeueReusableCell(kListCellIdentifier, indexPath));
  // The row indexes result_ directly, so result_ must not shrink without a reloadData() following.
  cell->titleLabel()->setText(result_[static_cast<size_t>(indexPath.row)]);
  return cell;
}

void BVCustomListViewController::clickOnOffTapped() {
  const bool isOn = switchView()->onOff()->isOn();
  // Stored first, because setupNavigationItem below reads the switch from the store and not from
  // the control.
  if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setBool(isOn, std::string(traitsOf(type_).switchKey));
  showSwitchState(isOn);
  if (isOn) {
    setupNavigationItem();
  } else {
    // Without the button no domain can be added while the list is off, which matches the hidden
    // table.
    navigationItem().setRightBarButtonItem(nullptr);
  }
  // An empty list contributes no domains whether it is on or off, so the blockers need no reload.
  if (storedDomains(type_).empty()) return;
  const bool isWhite = type_ == BlockList::whitelist;
  if (isWhite) {
    // For the allow list the reload waits for a later turn of the main queue, so this handler
    // returns first; the block list's reload is called directly.
    dispatch::Queue::main()->async([] { reloadBlockersOfList(true); });
  } else {
    reloadBlockersOfList(false);
  }
}

// The sheet is not shown here: focusing the field brings up the keyboard, and keyboardWillChange
// then makes the sheet visible.
void BVCustomListViewController::clickAddButton() { toolBar()->textField()->becomeFirstResponder(); }

void BVCustomListViewController::clickCancelButton() {
  // Hidden at once, ahead of the fade that keyboardFrameChanged starts when the keyboard goes
  // away.
  toolBar()->setHidden(true);
  toolBar()->textField()->resignFirstResponder();
}

// Runs on each edit, so the add button can be pressed and has its active colour only while the
// field has text. A sender that is not a text field is treated like an empty one.
void BVCustomListViewController::textFieldEditingChanged(ui::Control& sender) {
  auto* field = dynamic_cast<ui::TextField*>(&sender);
  const bool typed = field && !field->text().empty();
  const std::shared_ptr<ui::Button>& add = toolBar()->addButton();
  add->setEnabled(typed);
  add->setTitleColor(
      typed ? hollin::Util::getColor(hollin::UIColor(0x1B1C1A, 1.0), ui::Color::whiteColor()) : ui::Color::systemGray(),
      ui::ControlStateBit::normal);
}

void BVCustomListViewController::clickAddLinkButton() {
  const std::string text = toolBar()->textField()->text();
  if (!hollin::Util::isUrlValid(text)) {
    auto alert = std::make_shared<ui::AlertController>("URL", "请输入合法的链接", ui::AlertControllerStyle::alert);
    alert->addAction(std::make_shared<ui::AlertAction>(hollin::__("好的"), ui::AlertActionStyle::defaultStyle));
    present(alert, true);
    // The sheet and its text are left as they are, so the user can correct the link instead of
    // typing it again.
    return;
  }
  // Starts from the stored list rather than result_, so a domain stored since the last refresh is
  // not overwritten.
  std::vector<std::string> domains = storedDomains(type_);
  // Safari matches host names in lower case only; a scheme or path would never match.
  domains.push_back(linkHostName(text));
  storeDomainsAndSave(std::move(domains));

  toolBar()->setHidden(true);
  toolBar()->textField()->setText("");
  toolBar()->textField()->resignFirstResponder();
  // Refreshes right away; the callback of storeDomainsAndSave does the same again when the change
  // is done.
  reloadResult();
  tableView()->reloadData();
}

void BVCustomListViewController::didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The row has to be remembered here because two dialogs follow, and the deletion happens in
  // deleteSelectedDomain after the second.
  selectedCell_ = indexPath.row;
  auto sheet = std::make_shared<ui::AlertController>("", "", ui::AlertControllerStyle::actionSheet);
  sheet->addAction(std::make_shared<ui::AlertAction>(hollin::__("取消"), ui::AlertActionStyle::cancel));
  // Weak, so an open dialog does not keep the screen alive; if the screen is gone, the tap has no
  // effect.
  std::weak_ptr<BVCustomListViewController> weakSelf = self<BVCustomListViewController>();
  sheet->addAction(std::make_shared<ui::AlertAction>(hollin::__("删除"), ui::AlertActionStyle::destructive,
                                                     [weakSelf](ui::AlertAction&) {
                                                       if (auto strong = weakSelf.lock()) strong->confirmDeletion();
                                                     }));
  // On a large screen the sheet points at the row.
  if (std::shared_ptr<ui::TableViewCell> cell = tableView.cellForRowAt(indexPath)) {
    sheet->popoverPresentationController() = {ui::LiveRef<ui::View>(cell.get()), cell->bounds()};
  }
  present(sheet, true);
}

// The second of two questions. Nothing is changed until its destructive action is chosen, and
// cancelling either one leaves the list alone.
void BVCustomListViewController::confirmDeletion() {
  auto alert = std::make_shared<ui::AlertController>("", hollin::__(traitsOf(type_).deletionQuestion),
                                                     ui::AlertControllerStyle::alert);
  alert->addAction(std::make_shared<ui::AlertAction>(hollin::__("取消"), ui::AlertActionStyle::cancel));
  std::weak_ptr<BVCustomListViewController> weakSelf = self<BVCustomListViewController>();
  alert->addAction(std::make_shared<ui::AlertAction>(hollin::__("删除"), ui::AlertActionStyle::destructive,
                                                     [weakSelf](ui::AlertAction&) {
                                                       if (auto strong = weakSelf.lock())
                                                         strong->deleteSelectedDomain();
                                                     }));
  present(alert, true);
}

void BVCustomListViewController::deleteSelectedDomain() {
  const auto index = static_cast<size_t>(selectedCell_.value_or(0));
  // The list may have been reloaded while the dialogs were open. With three domains left, a
  // remembered row 3 is out of range, and erasing it would be undefined behaviour.
  if (index >= result_.size()) return;
  result_.erase(result_.begin() + static_cast<std::ptrdiff_t>(index));
  // Passed by value, so result_ itself stays intact until reloadResult() replaces it.
  storeDomainsAndSave(result_);
  reloadResult();
  tableView()->reloadData();
}

void BVCustomListViewController::keyboardWillChange(const foundation::Notification& notification) {
  const ui::Rect* frame = notification.value<ui::Rect>(ui::UIKeyboardFrameEndUserInfoKey);
  // A notification without a frame counts as height 0, which leaves the sheet at the bottom of the
  // view.
  deltaY_ = frame ? frame->height() : 0;
  toolBar()->setHidden(false);
  // Negative because the offset is measured downwards from the superview's bottom edge: a keyboard
  // 300 high gives -300, which ends the sheet just above it.
  toolBarBottom_->setConstant(-*deltaY_);
  std::shared_ptr<ui::View> root = view();
  // Setting the constant does not move anything yet. Doing the layout inside the animation block
  // is what makes the sheet travel over the keyboard's own duration.
  ui::View::animate(durationOf(notification), 0, 0, [root] { root->layoutIfNeeded(); });
}

void BVCustomListViewController::keyboardFrameChanged(const foundation::Notification& notification) {
  // Lets the sheet reach down to the bottom edge again, undoing the offset set when the keyboard
  // appeared.
  toolBarBottom_->setConstant(0);
  std::shared_ptr<ui::View> root = view();
  std::shared_ptr<BVAddLinkView> sheet = toolBar();
  ui::View::animate(
      durationOf(notification), 0, 0,
      [root, sheet] {
        root->layoutIfNeeded();
        sheet->setAlpha(0);
      },
      [sheet](bool) {
        // Hidden before the alpha goes back to 1, so the sheet does not flash up. Without
        // restoring the alpha, the next showing would be invisible, as keyboardWillChange only
        // clears the hidden flag.
        sheet->setHidden(true);
        sheet->setAlpha(1);
      });
}

// Runs each time the app becomes active, and makes the switch usable again. The add button is set
// up from the stored switch, not from what the control shows.
void BVCustomListViewController::becomeActive(const foundation::Notification&) {
  switchView()->onOff()->setEnabled(true);
  setupNavigationItem();
}

}  // namespace brenvik
