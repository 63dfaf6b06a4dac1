/*
 * Keeps the list of tabs, the selected index and the bar in step, and puts the selected tab's view
 * below the bar in the same container. A tap travels from the bar to tabBar(), past the delegate's
 * veto, into setSelectedIndex() and then select(), which swaps the views. The bar's items are
 * built in the order of tabs_, so a position in one is a position in the other. Changes of the
 * tabs or the selection end by working out again whether the bar is hidden.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

constexpr double kTabBarHeight = 49;

}  // namespace

TabBarController::TabBarController() = default;

void TabBarController::loadView() {
  auto view = std::make_shared<View>(Screen::main().bounds());
  setView(view);
  // Set here and not in the constructor, because self() is empty until a shared_ptr owns the
  // controller.
  tabBar_->setDelegate(self<TabBarController>());
  view->addSubview(tabBar_);
  if (auto selected = selectedViewController()) {
    auto content = selected->view();
    content->setFrame(view->bounds());
    view->insertSubviewBelow(content, *tabBar_);
  }
  updateTabBarVisibility();
}

void TabBarController::viewWillLayoutSubviews() {
  // With a bottom inset of 34 the bar is 49 + 34 = 83 high, so in a view 844 high it starts at y
  // 761.
  double height = kTabBarHeight + view()->safeAreaInsets().bottom;
  Rect bounds = view()->bounds();
  tabBar_->setFrame({0, bounds.height() - height, bounds.width(), height});
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  // Read before tabs_ changes, since the selected controller is looked up by index in that list.
  auto previous = selectedViewController();
  for (auto& old : tabs_) {
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
      if (isVisible() && old == previous) old->disappear(false);
      if (old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
      old->removeFromParent();
    }
  }
  tabs_.clear();
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (auto& c : controllers) {
    if (!c) continue;
    addChild(c);
    items.push_back(c->tabBarItem());
    tabs_.push_back(c);
  }
  // An index past the new end falls back to the first tab: index 2 with two tabs becomes 0.
  if (selectedIndex_ >= static_cast<int>(tabs_.size())) selectedIndex_ = 0;
  tabBar_->setItems(items, animated);
  auto selected = selectedViewController();
  tabBar_->markSelected(selected ? selected->tabBarItem() : nullptr);
  if (isViewLoaded() && selected && selected != previous) {
    auto content = selected->view();
    content->setFrame(view()->bounds());
    view()->insertSubviewBelow(content, *tabBar_);
    if (isVisible()) selected->appear(false);
  }
  updateTabBarVisibility();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  // With no tabs selectedIndex_ is still 0, so the upper bound check is what yields null here.
  if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(tabs_.size())) return nullptr;
  return tabs_[selectedIndex_];
}

void TabBarController::setSelectedIndex(int index) { select(index); }

void TabBarController::setSelectedViewController(std::shared_ptr<ViewController> controller) {
  auto it = std::find(tabs_.begin(), tabs_.end(), controller);
  // Calls select() directly, so an override of setSelectedIndex() does not run.
  if (it != tabs_.end()) select(static_cast<int>(it - tabs_.begin()));
}

void TabBarController::select(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  auto from = selectedViewController();
  auto to = tabs_[index];
  selectedIndex_ = index;
  tabBar_->markSelected(to->tabBarItem());
  if (from != to && isViewLoaded()) {
    bool onScreen = isVisible();
    // Both transitions begin before the views are swapped and end after it, so each controller
    // gets its "will" call before the change and its "did" call after it. Off screen the views are
    // swapped without these calls.
    if (onScreen && from) from->beginAppearanceTransition(false, false);
    if (onScreen) to->beginAppearanceTransition(true, false);
    auto content = to->view();
    content->setFrame(view()->bounds());
    view()->insertSubviewBelow(content, *tabBar_);
    if (from && from->viewIfLoaded()) from->viewIfLoaded()->removeFromSuperview();
    if (onScreen && from) from->endAppearanceTransition();
    if (onScreen) to->endAppearanceTransition();
  }
  updateTabBarVisibility();
}

void TabBarController::setTabBar(std::shared_ptr<TabBar> tabBar) {
  if (!tabBar || tabBar == tabBar_) return;
  // Holds the old bar, whose frame, items, selection and place among the subviews are still needed
  // after tabBar_ is overwritten.
  auto old = tabBar_;
  tabBar_ = std::move(tabBar);
  tabBar_->setFrame(old->frame());
  tabBar_->setDelegate(self<TabBarController>());
  // Items go in before the selection, because TabBar::setItems() drops a selected item that is not
  // in its list.
  tabBar_->setItems(old->items(), false);
  tabBar_->markSelected(old->selectedItem());
  if (View* parent = old->superview()) {
    parent->insertSubviewAbove(tabBar_, *old);
    old->removeFromSuperview();
  }
}

void TabBarController::updateTabBarVisibility() {
  bool hide = false;
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController())) {
    const auto& stack = nav->viewControllers();
    // One such screen anywhere in the stack is enough, even when it is not on top.
    hide = std::any_of(stack.begin(), stack.end(), [](const auto& c) { return c->hidesBottomBarWhenPushed(); });
  }
  tabBar_->setHidden(hide);
}

void TabBarController::tabBar(TabBar& bar, const std::shared_ptr<TabBarItem>& item) {
  const auto& items = bar.items();
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return;
  int index = static_cast<int>(it - items.begin());
  // A bar can be given more items than there are tabs; a tap on an extra one does nothing.
  if (index >= static_cast<int>(tabs_.size())) return;
  auto controller = tabs_[index];
  auto delegate = this->delegate();
  if (delegate && !delegate->tabBarControllerShouldSelect(*this, *controller)) return;
  // Goes through the virtual setter so that a subclass sees taps too. The delegate is told
  // afterwards, even if the tab was already selected.
  setSelectedIndex(index);
  if (delegate) delegate->tabBarController(*this, *controller);
}

// Names just the selected tab, so the others are left out of the container's own appearance
// changes.
std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
  auto selected = selectedViewController();
  if (!selected) return {};
  return {selected};
}

}  // namespace ui
