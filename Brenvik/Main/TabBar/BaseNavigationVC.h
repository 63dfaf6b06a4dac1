#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"

namespace brenvik {

// The navigation controller of every tab. Its bar stays hidden (screens draw their own headers);
// every screen pushed above the root gets the "backBtn" item and hides the tab bar.
class BaseNavigationVC : public ui::NavigationController {
 public:
  using ui::NavigationController::NavigationController;

  void viewDidLoad() override;
  // Always animated, whatever `animated` says.
  void pushViewController(std::shared_ptr<ui::ViewController> controller, bool animated) override;
  // Pops the top screen, animated: the back item's action.
  void fallBack();

  // The top screen's answers; without one, hidden exactly on devices without a bottom inset.
  bool prefersStatusBarHidden() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override;
};

}  // namespace brenvik
