/*
 * Keeps one button per item among the bar's subviews and passes a button's tap on to the bar's
 * delegate. The code here changes no selection on a tap; that is left to the delegate.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/internal/Quote.h"

namespace ui {

TabBar::TabBar(Rect frame) : View(frame) {}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated) {
  // Walks a copy because removeFromSuperview changes the bar's own list. Subviews of other types
  // stay.
  for (const auto& view : std::vector<std::shared_ptr<View>>(subviews())) {
    if (dynamic_cast<TabBarButton*>(view.get())) view->removeFromSuperview();
  }
  items_ = std::move(items);
  if (selectedItem_ && std::find(items_.begin(), items_.end(), selectedItem_) == items_.end()) selectedItem_.reset();
  for (const auto& item : items_) addSubview(std::make_shared<TabBarButton>(*this, item));
}

void TabBar::setSelectedItem(std::shared_ptr<TabBarItem> item) { selectedItem_ = std::move(item); }

TabBarButton::TabBarButton(TabBar& bar, std::shared_ptr<TabBarItem> item) : bar_(&bar), item_(std::move(item)) {}

void TabBarButton::tap() {
  if (!isEnabled()) return;
  Control::tap();
  // Looked up after Control::tap(), whose actions may have destroyed the bar; the reference then
  // reads as null.
  TabBar* bar = bar_.get();
  if (!bar) return;
  if (auto delegate = bar->delegate()) delegate->tabBar(*bar, item_);
}

std::string TabBarButton::renderedLine() const {
  std::string line = "tab " + internal::quoted(item_ ? item_->title() : "");
  TabBar* bar = bar_.get();
  if (bar && item_ && bar->selectedItem() == item_) line += " selected";
  return line;
}

}  // namespace ui
