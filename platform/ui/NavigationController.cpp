/*
 * Runs a stack of child controllers inside one view with a bar above them. Pushing, popping and
 * replacing edit stack_ first, then let show swap the views and run the appearance callbacks, and
 * last update a surrounding tab bar. Until the view is loaded only the stack changes; loadView
 * then installs whichever screen is on top. Parent links follow the stack: screens entering it
 * become children, and screens leaving it are removed from their parent.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

namespace ui {
namespace {

constexpr double kNavigationBarHeight = 44;

}  // namespace

NavigationController::NavigationController()
    : popGesture_([this] {
        // popViewController checks the depth too, but it is virtual; testing here keeps an
        // override from being called at the root.
        if (stack_.size() > 1) popViewController(true);
      }) {}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
  if (!root) return;
  addChild(root);
  stack_.push_back(std::move(root));
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (!top) return nullptr;
  auto presented = top->presentedViewController();
  return presented ? presented : top;
}

void NavigationController::loadView() {
  auto view = std::make_shared<View>(Screen::main().bounds());
  setView(view);
  navigationBar_->setNavigationController(self<NavigationController>());
  // With a top inset of 47 the bar covers y 47 to 91.
  navigationBar_->setFrame({0, currentDeviceDescription().safeAreaInsets.top, view->bounds().width(), kNavigationBarHeight});
  view->addSubview(navigationBar_);
  if (auto top = topViewController()) install(*top);
}

void NavigationController::install(ViewController& controller) {
  auto content = controller.view();
  content->setFrame(view()->bounds());
  // The content fills the whole view, so it must lie below the bar or it would cover it.
  view()->insertSubviewBelow(content, *navigationBar_);
}

void NavigationController::show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                                bool animated) {
  if (!isViewLoaded()) return;
  // Read once, so that each begin call below gets its matching end call even if a callback changes
  // the visibility.
  bool onScreen = isVisible();
  // Both begin calls come before the views are swapped and both end calls after, leaving first and
  // arriving second in each pair.
  if (onScreen && from) from->beginAppearanceTransition(false, animated);
  if (onScreen && to) to->beginAppearanceTransition(true, animated);
  if (to) install(*to);
  // viewIfLoaded avoids building a view just to remove it; from != to keeps the view installed
  // above from being taken out again.
  if (from && from != to && from->viewIfLoaded()) from->viewIfLoaded()->removeFromSuperview();
  if (onScreen && from) from->endAppearanceTransition();
  if (onScreen && to) to->endAppearanceTransition();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller || controller->parent() || controller->presentingViewController()) return;
  auto from = topViewController();
  recordAnimation({"push", controller->typeName(), 0, 0, 0, animated});
  addChild(controller);
  stack_.push_back(controller);
  show(from, controller, animated);
  updateTabBar();
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  recordAnimation({"pop", popped->typeName(), 0, 0, 0, animated});
  stack_.pop_back();
  show(popped, stack_.back(), animated);
  // Detached only after show, so the popped screen still has its parent during its disappearance
  // callbacks.
  popped->removeFromParent();
  updateTabBar();
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  std::vector<std::shared_ptr<ViewController>> popped;
  if (stack_.size() < 2) return popped;
  auto from = stack_.back();
  // From [root, a, b] this returns [a, b]; only b gets callbacks from show, as a was already
  // covered.
  popped.assign(stack_.begin() + 1, stack_.end());
  stack_.resize(1);
  show(from, stack_.front(), animated);
  for (auto& c : popped) c->removeFromParent();
  updateTabBar();
  return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  // This reference keeps the old top alive once stack_ is cleared, because show still needs it.
  auto from = topViewController();
  for (auto& old : stack_) {
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) old->removeFromParent();
  }
  stack_.clear();
  for (auto& c : controllers) {
    if (!c) continue;
    addChild(c);
    stack_.push_back(c);
  }
  auto to = topViewController();
  // The same top before and after means no view swap and no callbacks, even if the screens beneath
  // it changed.
  if (from != to) show(from, to, animated);
  updateTabBar();
}

void NavigationController::updateTabBar() {
  if (auto tabs = tabBarController()) tabs->updateTabBarVisibility();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
  auto top = topViewController();
  if (!top) return {};
  return {top};
}

std::shared_ptr<ViewController> NavigationController::childForStatusBarStyle() const {
  return isNavigationBarHidden() ? topViewController() : nullptr;
}

std::shared_ptr<ViewController> NavigationController::childForStatusBarHidden() const {
  return isNavigationBarHidden() ? topViewController() : nullptr;
}

}  // namespace ui
