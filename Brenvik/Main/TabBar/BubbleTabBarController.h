#pragma once

#include <memory>
#include <string>

#include "Brenvik/Main/ScopedObserver.h"
#include "platform/safari/SFSiftwellManager.h"
#include "platform/ui/TabBarController.h"

namespace brenvik {

class BubbleTabBar;

// The root tab bar controller. It shows the bubble bar in place of the system bar and keeps the
// bar's selection in step with its own. Each time the application becomes active it asks Safari
// for the state of the six content blockers: the activation guide is presented while one of them
// is off and dismissed once all six answers of one check say enabled.
//
// The view loads the bar: load it before the tabs are set (buildRootTabs does), so that the bar
// receives them.
class BubbleTabBarController : public ui::TabBarController {
 public:
  using ui::TabBarController::tabBar;

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewSafeAreaInsetsDidChange() override;
  void traitCollectionDidChange(const ui::TraitCollection& previous) override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::lightContent; }

  // Selections made in code move the bubble without animation; the one the bar reported itself
  // is not told back to it.
  void setSelectedViewController(std::shared_ptr<ui::ViewController> controller) override;
  void setSelectedIndex(int index) override;
  void tabBar(ui::TabBar& tabBar, const std::shared_ptr<ui::TabBarItem>& item) override;

  // The bar's height above the bottom safe-area inset (74 points), and with it.
  double barHeight() const;
  void setBarHeight(double height);

  // Asks Safari for the state of each content blocker, in kind order.
  void checkSafariBlockState();

 protected:
  // One state request; Safari answers on a queue of its choosing.
  virtual void requestBlockerState(const std::string& bundleIdentifier,
                                   safari::SFSiftwellManager::StateCompletion completion);

 private:
  BubbleTabBar* bubbleTabBar() const;
  void updateTabBarFrame();
  // One answer of a check, on the main queue; `enabledCount` is shared by the check's answers.
  void updateGuidancePresentation(const safari::SFSiftwellState& state, const std::shared_ptr<int>& enabledCount);

  bool shouldSelectOnTabBar_ = true;
  double barHeight_ = 74.0;
  ScopedObserver becomeActive_;
};

}  // namespace brenvik
