/*
 * Keeps the view tree consistent as views are added, moved and removed, and runs layout, drawing
 * and environment updates over it. Insertions end in attach and removals in detach, which keep a
 * parent's subview list and the child's back reference in step. A change of size only raises
 * flags; layoutIfNeeded later has the window refresh its environment, then layoutTree walks down
 * and clears them. Window, tint and visibility are found by walking up the superviews at each
 * call. Loops that run overridable callbacks work on copies of the subview list.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/TypeName.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// The parent hears of the move before its children. The list is copied because didMoveToWindow may
// add or remove subviews, which would invalidate iterators into the live vector.
void notifyMovedToWindow(View& view) {
  view.didMoveToWindow();
  for (const auto& child : std::vector<std::shared_ptr<View>>(view.subviews())) notifyMovedToWindow(*child);
}

// std::clamp needs an upper bound no smaller than the lower one, so a negative extent is raised to
// 0 first. With extent 30, an overlap of 44 gives 30 and one of -10 gives 0.
double clampedOverlap(double overlap, double extent) { return std::clamp(overlap, 0.0, std::max(extent, 0.0)); }

}  // namespace

std::string LayoutGuide::layoutName() const {
  return identifier_.empty() ? std::string("LayoutGuide") : "LayoutGuide#" + identifier_;
}

View::View(Rect frame)
    : frame_(frame), bounds_(0, 0, frame.width(), frame.height()), seenTraits_(TraitCollection::current()) {}

View::~View() = default;

std::string View::typeName() const { return typeNameOf(typeid(*this)); }

std::string View::layoutName() const {
  return accessibilityIdentifier_.empty() ? typeName() : typeName() + "#" + accessibilityIdentifier_;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer || std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) {
    return;
  }
  gestureRecognizers_.push_back(std::move(recognizer));
}

void View::addSubview(std::shared_ptr<View> view) {
  if (!view) return;
  // An index past the end means the front: insertSubview cuts it to the list's size after taking
  // out a child that is already here.
  insertSubview(std::move(view), subviews_.size() + 1);
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
  // Refusing an ancestor of this view keeps the tree free of loops, which would make the walks up
  // the superviews endless.
  if (!view || view.get() == this || isDescendantOf(*view)) return;
  // A move within the same parent skips willRemoveSubview, but attach still runs the callbacks of
  // an added view. The index is applied after the detach, so it counts positions in a list without
  // the moved view.
  if (view->superview() == this) {
    detach(*view);
  } else {
    view->removeFromSuperview();
  }
  attach(std::move(view), std::min(index, subviews_.size()));
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View& sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &sibling; });
  if (it == subviews_.end()) return addSubview(std::move(view));
  size_t index = it - subviews_.begin();
  if (view && view->superview() == this) {
    auto current = std::find(subviews_.begin(), subviews_.end(), view);
    // Detaching a view that sits before the sibling shifts the sibling down by one. In [A, B, C],
    // putting A below C starts with index 2, drops to 1, and gives [B, A, C].
    if (current - subviews_.begin() < static_cast<long>(index)) --index;
  }
  insertSubview(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View& sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &sibling; });
  if (it == subviews_.end()) return addSubview(std::move(view));
  size_t index = it - subviews_.begin() + 1;
  if (view && view->superview() == this) {
    auto current = std::find(subviews_.begin(), subviews_.end(), view);
    if (current - subviews_.begin() < static_cast<long>(index)) --index;
  }
  insertSubview(std::move(view), index);
}

void View::bringSubviewToFront(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  // Turns [A, B, C] into [B, C, A] for A. The child stays attached, so no hierarchy callbacks run.
  std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  std::rotate(subviews_.begin(), it, it + 1);
}

void View::removeFromSuperview() {
  View* parent = superview();
  if (!parent) return;
  // Read before detach cuts the link through which the window is found.
  bool hadWindow = window() != nullptr;
  auto keep = self<View>();  // the superview may hold the last reference
  parent->willRemoveSubview(*this);
  parent->detach(*this);
  parent->setNeedsLayout();
  parent->contentMayHaveChanged();
  didMoveToSuperview();
  if (hadWindow) notifyMovedToWindow(*this);
}

// Expects a view without a superview and an index no greater than the list's size; insertSubview
// prepares both.
void View::attach(std::shared_ptr<View> view, size_t index) {
  View& child = *view;
  subviews_.insert(subviews_.begin() + index, std::move(view));
  child.superview_ = this;
  child.setNeedsLayout();
  setNeedsLayout();
  child.didMoveToSuperview();
  // Insets and traits are brought up to date before didMoveToWindow, so that callback can already
  // use them.
  if (Window* w = window()) {
    child.updateSubtreeEnvironment(child.originInWindow(), w->bounds(), w->safeAreaInsets(), TraitCollection::current());
    notifyMovedToWindow(child);
  }
  didAddSubview(child);
  contentMayHaveChanged();
}

void View::contentMayHaveChanged() {
  if (Window* w = window()) w->noteContentChange();
}

void View::detach(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  (*it)->superview_ = nullptr;
  subviews_.erase(it);
}

bool View::isDescendantOf(const View& view) const {
  for (const View* v = this; v; v = v->superview()) {
    if (v == &view) return true;
  }
  return false;
}

Window* View::window() const {
  for (const View* v = this; v; v = v->superview()) {
    if (auto* w = dynamic_cast<const Window*>(v)) return const_cast<Window*>(w);
  }
  return nullptr;
}

// Searches depth first, parent before children. Tags start at 0, so asking for 0 finds the first
// untagged view, which may be this one.
View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (const auto& child : subviews_) {
    if (View* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::setHidden(bool hidden) {
  hidden_ = hidden;
  contentMayHaveChanged();
}

void View::setAlpha(double alpha) {
  alpha_ = alpha;
  contentMayHaveChanged();
}

void View::setFrame(Rect frame) {
  // Compared before the new frame is stored. A pure move needs no layout or redraw, and the bounds
  // origin is kept, so scrolled content stays scrolled.
  bool resized = frame.size != frame_.size;
  frame_ = frame;
  bounds_.size = frame.size;
  if (resized) {
    setNeedsLayout();
    setNeedsDisplay();
  }
}

void View::setBounds(Rect bounds) {
  bool resized = bounds.size != bounds_.size;
  bounds_ = bounds;
  frame_.size = bounds.size;
  if (resized) {
    setNeedsLayout();
    setNeedsDisplay();
  }
}

// Each step adds the view's frame origin and subtracts the parent's bounds origin. A child at y
// 120 in a parent at y 0 whose bounds start at y 100 lands at y 20.
Point View::originInWindow() const {
  Point origin;
  for (const View* v = this; v && !dynamic_cast<const Window*>(v); v = v->superview()) {
    origin.x += v->frame_.x();
    origin.y += v->frame_.y();
    if (const View* parent = v->superview()) {
      origin.x -= parent->bounds_.x();
      origin.y -= parent->bounds_.y();
    }
  }
  return origin;
}

Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview()) {
    if (v->tintColor_) return *v->tintColor_;
  }
  return Color::systemBlue();
}

bool View::isVisibleInWindow() const {
  for (const View* v = this; v; v = v->superview()) {
    // Alpha is tested view by view, not multiplied: two nested views at 0.1 each still count as
    // visible. The window must pass the same test.
    if (v->hidden_ || v->alpha_ <= 0.01) return false;
    if (dynamic_cast<const Window*>(v)) return true;
  }
  return false;
}

void View::layoutIfNeeded() {
  // Goes first because changed safe-area insets raise needsLayout_, which the walk below then
  // handles in the same pass.
  if (Window* w = window()) w->updateEnvironment();
  layoutTree();
}

void View::layoutTree() {
  if (needsLayout_) {
    // Cleared before the callbacks, so a setNeedsLayout made during them survives for the next
    // pass.
    needsLayout_ = false;
    ViewController* controller = viewController_;
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    // layoutSubviews may replace or destroy the controller, which changes viewController_, so the
    // saved pointer is used only while it still matches.
    if (viewController_ == controller && controller) controller->viewDidLayoutSubviews();
  }
  displayIfNeeded();
  for (const auto& child : std::vector<std::shared_ptr<View>>(subviews_)) child->layoutTree();
}

void View::displayIfNeeded() {
  if (!needsDisplay_) return;
  needsDisplay_ = false;
  DrawingContext context;
  drawRect(bounds_);
  strokes_ = context.takeStrokes();
}

void View::sizeToFit() {
  Size fitted = sizeThatFits(bounds_.size);
  setFrame({frame_.origin, fitted});
}

float View::contentHuggingPriority(LayoutAxis axis) const { return hugging_[axis == LayoutAxis::vertical]; }
void View::setContentHuggingPriority(float priority, LayoutAxis axis) { hugging_[axis == LayoutAxis::vertical] = priority; }
float View::contentCompressionResistancePriority(LayoutAxis axis) const {
  return compression_[axis == LayoutAxis::vertical];
}
void View::setContentCompressionResistancePriority(float priority, LayoutAxis axis) {
  compression_[axis == LayoutAxis::vertical] = priority;
}

void View::addLayoutGuide(std::shared_ptr<LayoutGuide> guide) {
  if (!guide) return;
  // A guide has one owner at a time. Adding it again to the same view moves it to the end of the
  // list.
  if (View* owner = guide->owningView()) owner->removeLayoutGuide(*guide);
  guide->owningView_ = this;
  layoutGuides_.push_back(std::move(guide));
}

void View::removeLayoutGuide(const LayoutGuide& guide) {
  auto it = std::find_if(layoutGuides_.begin(), layoutGuides_.end(), [&](const auto& g) { return g.get() == &guide; });
  if (it == layoutGuides_.end()) return;
  (*it)->owningView_ = nullptr;
  layoutGuides_.erase(it);
}

// The guide is held apart from layoutGuides_, so layoutGuides() does not list it.
LayoutGuide& View::safeAreaLayoutGuide() {
  if (!safeAreaGuide_) {
    safeAreaGuide_ = std::make_shared<LayoutGuide>();
    safeAreaGuide_->setIdentifier("safeArea");
    safeAreaGuide_->owningView_ = this;
  }
  return *safeAreaGuide_;
}

void View::setSafeAreaInsets(EdgeInsets insets) {
  // Without this test each environment pass would mark the view for layout again.
  if (insets == safeAreaInsets_) return;
  safeAreaInsets_ = insets;
  setNeedsLayout();
  safeAreaInsetsDidChange();
  if (viewController_) viewController_->viewSafeAreaInsetsDidChange();
}

// An inset is how far the view reaches into the window's unsafe edge. In a window 800 high with
// insets of 44 at the top and 34 at the bottom, a view at y 20 with height 780 gets 44 - 20 = 24
// at the top and 800 - 766 = 34 at the bottom.
void View::updateSubtreeEnvironment(Point origin, Rect windowBounds, EdgeInsets windowInsets,
                                    const TraitCollection& traits) {
  if (!dynamic_cast<Window*>(this)) {
    double width = frame_.width(), height = frame_.height();
    double safeBottom = windowBounds.height() - windowInsets.bottom;
    double safeRight = windowBounds.width() - windowInsets.right;
    setSafeAreaInsets({clampedOverlap(windowInsets.top - origin.y, height),
                       clampedOverlap(windowInsets.left - origin.x, width),
                       clampedOverlap(origin.y + height - safeBottom, height),
                       clampedOverlap(origin.x + width - safeRight, width)});
  }
  if (seenTraits_ != traits) {
    std::optional<TraitCollection> previous = seenTraits_;
    // Stored before the callback, so a nested pass does not report the same change twice.
    seenTraits_ = traits;
    if (previous) traitCollectionDidChange(*previous);
  }
  for (const auto& child : std::vector<std::shared_ptr<View>>(subviews_)) {
    // An earlier callback may have moved this child elsewhere, where an origin computed from this
    // view would be wrong.
    if (child->superview() != this) continue;
    Point childOrigin{origin.x + child->frame_.x() - bounds_.x(), origin.y + child->frame_.y() - bounds_.y()};
    child->updateSubtreeEnvironment(childOrigin, windowBounds, windowInsets, traits);
  }
}

}  // namespace ui
