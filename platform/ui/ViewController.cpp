/*
 * Runs a screen's life: loads its view on demand, keeps parent and child links, presents and
 * dismisses other screens, and steps each through appearance changes. Presentation links live on
 * the root of a parent chain, so calls on a nested controller are first passed to that root.
 * Appearance changes come in pairs: beginAppearanceTransition sets an in-between state and sends
 * the "will" callbacks, endAppearanceTransition settles it and sends the "did" callbacks, and both
 * then go on to the children that take part. A view points back to its controller with a plain
 * pointer, which setView and the destructor maintain.
 */
#include "platform/ui/ViewController.h"

#include <stdexcept>

#include "platform/device/Device.h"
#include "platform/foundation/Log.h"
#include "platform/objc/BoundObject.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/ViewControllerClass.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController() : seenTraits_(TraitCollection::current()) {}

ViewController::ViewController(std::string nibName) : ViewController() { nibName_ = std::move(nibName); }

ViewController::~ViewController() {
  // The view may be held elsewhere and outlive this controller, so its back pointer is cleared,
  // unless another controller has since claimed the view.
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

std::string ViewController::typeName() const { return typeNameOf(typeid(*this)); }

const std::shared_ptr<objc::Object>& ViewController::runtimeObject() {
  if (!runtimeObject_) {
    // A missing class is not remembered, so the lookup is made again on the next call.
    if (std::shared_ptr<const objc::Class> objcClass = runtimeClassFor(*this)) {
      runtimeObject_ = std::make_shared<objc::BoundObject<ViewController>>(std::move(objcClass), *this, lifetime_.token());
    }
  }
  return runtimeObject_;
}

void ViewController::sendAppearance(bool appeared, bool animated) {
  if (std::shared_ptr<objc::Object> object = runtimeObject()) {
    object->perform(appeared ? kViewDidAppearSelector : kViewDidDisappearSelector, {animated});
  } else if (appeared) {
    viewDidAppear(animated);
  } else {
    viewDidDisappear(animated);
  }
}

// view_ is set before viewDidLoad runs, so calling view() there returns at once. An overriding
// loadView must call setView before it uses view(), or loading would start again; if it sets
// nothing, a plain view of the screen's size is used.
std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
    viewDidLoad();
  }
  return view_;
}

// The old view is released from this controller first. Setting null unloads the view, and the next
// view() loads afresh.
void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->viewController_ = this;
}

void ViewController::loadView() {
  if (nibName_.empty()) {
    setView(std::make_shared<View>(Screen::main().bounds()));
    return;
  }
  auto nib = Nib::named(nibName_);
  if (!nib) throw std::runtime_error("no layout file named \"" + nibName_ + "\"");
  auto views = nib->instantiate(this);
  if (views.empty() || !views.front()) throw std::runtime_error("layout file \"" + nibName_ + "\" has no view");
  // The file's first view is taken only if instantiating it with this controller as owner has not
  // already set one.
  if (!view_) setView(views.front());
}

void ViewController::setTitle(std::string title) {
  title_ = title;
  navigationItem_.setTitle(title);
  // An item not yet made needs no update, since tabBarItem() builds it from title_.
  if (tabBarItem_) tabBarItem_->setTitle(std::move(title));
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr, 0);
  return tabBarItem_;
}

std::shared_ptr<ViewController> ViewController::parent() const {
  ViewController* p = parent_.get();
  return p ? p->self() : nullptr;
}

void ViewController::addChild(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this || child->parent_.get() == this) return;
  // A controller that is already an ancestor is refused, as the parent chain would otherwise
  // become a loop.
  for (ViewController* p = this; p; p = p->parent_.get()) {
    if (p == child.get()) return;
  }
  // The old parent is left completely, with its callbacks, before the new one is announced. As in
  // UIKit, didMoveToParent for the new parent is not called here.
  child->removeFromParent();
  child->willMoveToParent(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParent() {
  ViewController* parent = parent_.get();
  if (!parent) return;
  // The parent's list may hold the last reference, and erasing it would destroy this object before
  // the lines below run.
  auto keep = self();
  willMoveToParent(nullptr);
  std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
  parent_ = nullptr;
  didMoveToParent(nullptr);
}

// The search starts at the parent, so a navigation controller does not find itself.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (ViewController* p = parent_.get(); p; p = p->parent_.get()) {
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav->self<NavigationController>();
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (ViewController* p = parent_.get(); p; p = p->parent_.get()) {
    if (auto* tabs = dynamic_cast<TabBarController*>(p)) return tabs->self<TabBarController>();
  }
  return nullptr;
}

// Follows parents, not presentation links. A controller must have no parent to be presented, so it
// then acts as the root of its own context.
ViewController& ViewController::presentationContext() {
  ViewController* c = this;
  while (ViewController* p = c->parent_.get()) c = p;
  return *c;
}

const ViewController& ViewController::presentationContext() const {
  return const_cast<ViewController*>(this)->presentationContext();
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  return presentationContext().presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  return presentationContext().presenting_.lock();
}

bool ViewController::coversPresentingContent() const {
  return modalPresentationStyle_ == ModalPresentationStyle::fullScreen ||
         modalPresentationStyle_ == ModalPresentationStyle::currentContext;
}

// The automatic, pageSheet and formSheet styles answer false both here and in
// coversPresentingContent.
bool ViewController::showsPresentingContent() const {
  switch (modalPresentationStyle_) {
    case ModalPresentationStyle::custom:
    case ModalPresentationStyle::overFullScreen:
    case ModalPresentationStyle::overCurrentContext:
    case ModalPresentationStyle::popover:
      return true;
    default:
      return false;
  }
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  ViewController& context = presentationContext();
  auto contextShared = context.self();
  if (!controller || !contextShared) return;
  auto refuse = [&](const std::string& why) {
    foundation::logLine("Attempt to present " + controller->typeName() + " on " + context.typeName() + " " + why);
  };
  if (context.presented_) return refuse("which is already presenting " + context.presented_->typeName());
  if (controller->presenting_.lock() || controller->parent_ || controller.get() == &context) {
    return refuse("which is already shown elsewhere");
  }
  // Reads view_ rather than view(), so that a refused presentation does not load the context's
  // view.
  Window* window = context.view_ ? context.view_->window() : nullptr;
  if (!window) return refuse("whose view is not in a window");

  // Both links are set before any callback runs, so viewDidLoad and the appearance callbacks can
  // already ask who presents whom.
  context.presented_ = controller;
  controller->presenting_ = contextShared;
  recordAnimation({"present", controller->typeName(), 0, 0, 0, animated});
  bool covers = controller->coversPresentingContent();
  // For a covering style the order is: context will disappear, new view loads, new screen will
  // appear, new screen did appear, context did disappear. Other styles send the context nothing.
  if (covers) context.beginAppearanceTransition(false, animated);
  auto view = controller->view();
  view->setFrame(window->bounds());
  // The view joins the window, not the context's view, and so lies in front of it.
  window->addSubview(view);
  controller->beginAppearanceTransition(true, animated);
  controller->endAppearanceTransition();
  if (covers) context.endAppearanceTransition();
  device::Device::current().record("present", {{"screen", summarize(*view)}});
  if (completion) completion();
}

// If A presents B and B presents C, dismissing from A closes B and C, while dismissing from B or C
// closes only C. With nothing to dismiss, completion is not called.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
  ViewController& context = presentationContext();
  if (context.presented_) return context.dismissPresented(animated, std::move(completion));
  if (auto presenter = context.presenting_.lock()) presenter->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
  std::vector<std::shared_ptr<ViewController>> chain;  // keeps them alive until completion has run
  // The chain runs from the nearest controller to the topmost, and the loops below walk it
  // backwards so that the topmost goes first.
  for (auto c = presented_; c; c = c->presented_) chain.push_back(c);
  if (chain.empty()) return;
  auto keepSelf = self();
  recordAnimation({"dismiss", chain.front()->typeName(), 0, 0, 0, animated});
  // Recorded while the views are still in the window and before any callback can change them.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->view_) device::Device::current().record("dismiss", {{"screen", summarize(*(*it)->view_)}});
  }
  // Only the controller directly above this one decides whether this one had disappeared and must
  // appear again.
  bool uncovers = chain.front()->coversPresentingContent();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->beginAppearanceTransition(false, animated);
  if (uncovers) beginAppearanceTransition(true, animated);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ViewController& c = **it;
    if (c.view_) c.view_->removeFromSuperview();
    c.endAppearanceTransition();
    c.presented_.reset();
    c.presenting_.reset();
  }
  // Cleared before viewDidAppear and completion, so either may present another controller without
  // being refused.
  presented_.reset();
  if (uncovers) endAppearanceTransition();
  if (completion) completion();
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  if (isAppearing) {
    // Repeating a direction does nothing, but a change under way can be reversed: from appearing
    // it goes straight to disappearing, and viewDidAppear is then not sent.
    if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
    appearance_ = Appearance::appearing;
    // Loads the view so that viewDidLoad comes before viewWillAppear.
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
    appearance_ = Appearance::disappearing;
    viewWillDisappear(animated);
  }
  // Kept because endAppearanceTransition takes no argument and must pass the same value on.
  appearanceAnimated_ = animated;
  for (const auto& child : childrenForAppearance()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::appearing) {
    // The state settles before the callback, so isVisible() is already true inside viewDidAppear.
    appearance_ = Appearance::appeared;
    sendAppearance(true, appearanceAnimated_);
  } else if (appearance_ == Appearance::disappearing) {
    appearance_ = Appearance::disappeared;
    sendAppearance(false, appearanceAnimated_);
  } else {
    return;
  }
  for (const auto& child : childrenForAppearance()) child->endAppearanceTransition();
}

// Children whose views are not loaded or lie outside this view are left out. The result is a
// separate list of owning pointers, so callbacks may change children_ while it is walked.
std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
  std::vector<std::shared_ptr<ViewController>> inside;
  if (!view_) return inside;
  for (const auto& child : children_) {
    if (child->view_ && child->view_->isDescendantOf(*view_)) inside.push_back(child);
  }
  return inside;
}

void ViewController::updateTraits(const TraitCollection& traits) {
  // A callback may release this controller or change its children, so it holds itself, a copy of
  // the list and the presented controller while it passes the traits on.
  auto keep = self();
  if (seenTraits_ != traits) {
    std::optional<TraitCollection> previous = seenTraits_;
    seenTraits_ = traits;
    if (previous) traitCollectionDidChange(*previous);
  }
  for (const auto& child : std::vector<std::shared_ptr<ViewController>>(children_)) child->updateTraits(traits);
  if (auto presented = presented_) presented->updateTraits(traits);
}

std::string ViewController::renderedLine() const { return "screen " + typeName(); }

}  // namespace ui
