#pragma once

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A stack of screens with a bar on top; only the top screen's view is shown. Pushing and popping
// run the appearance callbacks of the two screens concerned while the stack is on screen.
class NavigationController : public ViewController {
 public:
  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The controller presented over the top screen, or the top screen.
  std::shared_ptr<ViewController> visibleViewController() const;

  // A controller that is already in a stack or a container is not pushed.
  virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The popped screen, or none when only the root is left.
  virtual std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

  const std::shared_ptr<NavigationBar>& navigationBar() const { return navigationBar_; }
  bool isNavigationBarHidden() const { return navigationBar_->isHidden(); }
  void setNavigationBarHidden(bool hidden, bool animated = false) { navigationBar_->setHidden(hidden); }
  // The back swipe: pops the top screen when the stack holds more than one.
  GestureRecognizer& interactivePopGestureRecognizer() { return popGesture_; }

  void loadView() override;
  std::shared_ptr<ViewController> childForStatusBarStyle() const override;
  std::shared_ptr<ViewController> childForStatusBarHidden() const override;
  std::string renderedLine() const override { return ""; }

 protected:
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  // Replaces the shown screen, with appearance callbacks when the stack is on screen.
  void show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to, bool animated);
  void install(ViewController& controller);
  void updateTabBar();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> navigationBar_ = std::make_shared<NavigationBar>();
  GestureRecognizer popGesture_;
};

}  // namespace ui
