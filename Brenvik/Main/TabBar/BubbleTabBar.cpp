/*
 * Puts a row of its own buttons into a container view in place of the system's tab buttons and
 * draws the selected one unfolded. setItems rebuilds the whole row through reloadViews and
 * makeButtons, one button per item in the same order, so a position in the buttons is also a
 * position in the items. Taps come in at btnPressed, selections in code at select or
 * setSelectedItem, and showSelected then changes the state of the buttons. It does no layout
 * itself: btnPressed and select lay the container out afterwards, inside an animation block when
 * the move should be seen.
 */
#include "Brenvik/Main/TabBar/BubbleTabBar.h"

#include <algorithm>

#include "Brenvik/Main/TabBar/CBTabBarItem.h"
#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/device/SystemVersion.h"

namespace brenvik {
namespace {

constexpr double kEdgeInset = 10;
constexpr const char* kSystemButtonTypeName = "UITabBarButton";

// A plain TabBarItem fails the cast and counts as having no tint, just like a CBTabBarItem whose
// tint is unset; both follow the bar.
bool hasOwnTint(const ui::TabBarItem& item) {
  auto* bubbleItem = dynamic_cast<const CBTabBarItem*>(&item);
  return bubbleItem && bubbleItem->tintColor();
}

}  // namespace

BubbleTabBar::BubbleTabBar(ui::Rect frame) : ui::TabBar(frame) {
  // The override in this class also writes the bar tint, so the real bar tint has to be set after
  // this call; the other way round it would end up clear.
  setBackgroundColor(ui::Color::clear());
  setTranslucent(true);
  setBarTintColor(device::systemVersionAtLeast("13.0") ? ThemeColors::background() : hollin::UIColor(0xFFFFFF, 1.0));
  setTintColor(ui::Color::rgba(30.0 / 255, 30.0 / 255, 110.0 / 255, 1));

  container_->setBackgroundColor(ui::Color::clear());
  container_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(container_);
  // The inset read here is only a starting value. The constraint is kept in csContainerBottom_ so
  // that safeAreaInsetsDidChange can move it later: an inset of 34 gives a constant of -34, which
  // ends the container 34 points above the bar's bottom edge.
  const double bottomInset = device::systemVersionAtLeast("11.0") ? safeAreaInsets().bottom : 0;
  using ui::Constraint;
  using ui::LayoutRelation;
  csContainerBottom_ = Constraint::make(container_->bottomAnchor(), LayoutRelation::equal, bottomAnchor(), 1, -bottomInset);
  Constraint::activate({
      Constraint::make(container_->leadingAnchor(), LayoutRelation::equal, leadingAnchor(), 1, kEdgeInset),
      Constraint::make(container_->trailingAnchor(), LayoutRelation::equal, trailingAnchor(), 1, -kEdgeInset),
      Constraint::make(container_->topAnchor(), LayoutRelation::equal, topAnchor(), 1, 1),
      csContainerBottom_,
  });
}

void BubbleTabBar::safeAreaInsetsDidChange() {
  if (!device::systemVersionAtLeast("11.0")) return;
  ui::TabBar::safeAreaInsetsDidChange();
  csContainerBottom_->setConstant(-safeAreaInsets().bottom);
}

void BubbleTabBar::setItems(std::vector<std::shared_ptr<ui::TabBarItem>> items, bool animated) {
  // The base class stores the items first, because reloadViews reads them back through items().
  ui::TabBar::setItems(std::move(items), animated);
  reloadViews();
}

void BubbleTabBar::reloadViews() {
  // Loops over a copy, since removing a view changes the list that subviews() reports.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>(subviews())) {
    if (view->typeName() == kSystemButtonTypeName) view->removeFromSuperview();
  }
  // The old buttons must leave the container before buttons_ is overwritten, as that list is how
  // they are found again.
  for (const auto& button : buttons_) button->removeFromSuperview();
  for (const auto& guide : spaceLayoutGuides_) container_->removeLayoutGuide(*guide);

  buttons_ = makeButtons(items());
  using ui::Constraint;
  using ui::LayoutRelation;
  for (const auto& button : buttons_) {
    container_->addSubview(button);
    Constraint::activate({
        Constraint::make(button->topAnchor(), LayoutRelation::equal, container_->topAnchor()),
        Constraint::make(button->bottomAnchor(), LayoutRelation::equal, container_->bottomAnchor()),
    });
  }
  // front() and back() need at least one button. A single button is both, so it is pinned to both
  // edges.
  if (!buttons_.empty()) {
    ui::LayoutItem& edges = device::systemVersionAtLeast("11.0") ? static_cast<ui::LayoutItem&>(safeAreaLayoutGuide())
                                                         : static_cast<ui::LayoutItem&>(*this);
    Constraint::activate({
        Constraint::make(buttons_.front()->leadingAnchor(), LayoutRelation::equal, edges.leadingAnchor(), 1, kEdgeInset),
        Constraint::make(buttons_.back()->trailingAnchor(), LayoutRelation::equal, edges.trailingAnchor(), 1, -kEdgeInset),
    });
  }

  // Emptied before the loop, so that the new gaps are measured against the first new guide and not
  // against one just removed from the container.
  spaceLayoutGuides_.clear();
  // One guide fills each gap between neighbours: three buttons give two guides, one button or none
  // gives no guide.
  for (size_t i = 1; i < buttons_.size(); ++i) {
    auto guide = std::make_shared<ui::LayoutGuide>();
    container_->addLayoutGuide(guide);
    Constraint::activate({
        Constraint::make(guide->leadingAnchor(), LayoutRelation::equal, buttons_[i - 1]->trailingAnchor()),
        Constraint::make(guide->trailingAnchor(), LayoutRelation::equal, buttons_[i]->leadingAnchor()),
    });
    // Later guides take the width of the first, which keeps the gaps equal whatever the widths of
    // the buttons.
    if (!spaceLayoutGuides_.empty()) {
      Constraint::make(guide->widthAnchor(), LayoutRelation::equal, spaceLayoutGuides_.front()->widthAnchor())
          ->setActive(true);
    }
    spaceLayoutGuides_.push_back(std::move(guide));
  }
  layoutIfNeeded();
}

std::vector<std::shared_ptr<CBTabBarButton>> BubbleTabBar::makeButtons(
    const std::vector<std::shared_ptr<ui::TabBarItem>>& items) {
  std::vector<std::shared_ptr<CBTabBarButton>> made;
  for (const auto& item : items) {
    auto button = std::make_shared<CBTabBarButton>(item);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Required hugging holds a button at the width of its content, so spare width goes to the
    // gaps.
    button->setContentHuggingPriority(ui::kLayoutPriorityRequired, ui::LayoutAxis::horizontal);
    if (!hasOwnTint(*item)) button->setTintColor(tintColor());
    ui::LiveRef<ui::View> bar(this);
    // The action tests the reference before using it, so a tap does nothing when there is no bar
    // behind it.
    button->addAction(
        [bar](ui::Control& sender) {
          if (auto* self = static_cast<BubbleTabBar*>(bar.get())) self->btnPressed(sender);
        },
        ui::ControlEvent::touchUpInside);
    // A rebuilt row starts folded, so the button of the current selection is unfolded here at
    // once, with a duration of 0.
    if (selectedItem() == item) {
      button->markSelected(true);
      button->refreshIcon();
      button->unfold(0);
    }
    made.push_back(std::move(button));
  }
  return made;
}

void BubbleTabBar::btnPressed(ui::Control& sender) {
  // The sender is matched by address; a control that is not in the current row is ignored.
  auto found = std::find_if(buttons_.begin(), buttons_.end(), [&](const auto& b) { return b.get() == &sender; });
  if (found == buttons_.end()) return;
  const size_t index = static_cast<size_t>(found - buttons_.begin());
  if (index >= items().size()) return;
  // Holds its own reference, so the item outlives a delegate that replaces the bar's items during
  // the call below.
  std::shared_ptr<ui::TabBarItem> item = items()[index];
  showSelected(index, animationDuration_);
  // showSelected has changed the buttons by now; laying out inside the block is what makes the
  // resulting move animate.
  ui::View::animate(animationDuration_, [this] { container_->layoutIfNeeded(); });
  if (auto barDelegate = delegate()) barDelegate->tabBar(*this, item);
}

void BubbleTabBar::select(size_t index, bool animated) {
  if (index >= buttons_.size()) return;
  showSelected(index, animated ? animationDuration_ : 0);
  if (animated) {
    ui::View::animate(animationDuration_, [this] { container_->layoutIfNeeded(); });
  } else {
    container_->layoutIfNeeded();
  }
}

void BubbleTabBar::showSelected(std::optional<size_t> index, double duration) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // An empty index compares unequal to every position, so without one the loop folds the whole
    // row. A given index must be below the button count, which both btnPressed and select ensure.
    if (index == i) continue;
    buttons_[i]->markSelected(false);
    buttons_[i]->refreshIcon();
    buttons_[i]->fold(duration);
  }
  if (!index) return;
  const std::shared_ptr<CBTabBarButton>& selected = buttons_[*index];
  selected->markSelected(true);
  selected->refreshIcon();
  selected->unfold(duration);
}

void BubbleTabBar::setSelectedItem(std::shared_ptr<ui::TabBarItem> item) {
  if (item) {
    auto found = std::find(items().begin(), items().end(), item);
    // An item that is not in the bar leaves the buttons as they are, yet is still passed to the
    // base class below.
    if (found != items().end()) select(static_cast<size_t>(found - items().begin()), false);
  } else {
    showSelected(std::nullopt, 0);
  }
  ui::TabBar::setSelectedItem(std::move(item));
}

void BubbleTabBar::setTintColor(std::optional<ui::Color> color) {
  // Must come before the loop, which reads the resulting tint back through tintColor(); the
  // argument itself has been moved away.
  ui::TabBar::setTintColor(std::move(color));
  for (const auto& button : buttons_) {
    if (!button->item() || !hasOwnTint(*button->item())) button->setTintColor(tintColor());
  }
}

void BubbleTabBar::setBackgroundColor(std::optional<ui::Color> color) {
  ui::TabBar::setBackgroundColor(color);
  setBarTintColor(std::move(color));
}

}  // namespace brenvik
