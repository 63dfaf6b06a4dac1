#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelect(TabBarController& controller, ViewController& selected) { return true; }
  virtual void tabBarController(TabBarController& controller, ViewController& selected) {}
};

// Tabs of screens above a tab bar; only the selected screen's view is shown. The bar is replaceable
// and reports taps to this controller (its delegate), which selects the tab.
class TabBarController : public ViewController, public TabBarDelegate {
 public:
  TabBarController();

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);

  // -1 when there are no tabs.
  virtual int selectedIndex() const { return tabs_.empty() ? -1 : selectedIndex_; }
  // Out-of-range indexes are ignored.
  virtual void setSelectedIndex(int index);
  virtual std::shared_ptr<ViewController> selectedViewController() const;
  // A controller that is not one of the tabs is ignored.
  virtual void setSelectedViewController(std::shared_ptr<ViewController> controller);

  const std::shared_ptr<TabBar>& tabBar() const { return tabBar_; }
  // Installs another bar in place of the current one, with the same items and selection.
  void setTabBar(std::shared_ptr<TabBar> tabBar);

  std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Hides the bar while the selected tab's navigation stack holds a screen that hides it.
  void updateTabBarVisibility();

  // Selects the tapped item's tab, asking the delegate first.
  void tabBar(TabBar& tabBar, const std::shared_ptr<TabBarItem>& item) override;

  void loadView() override;
  // Places the bar along the bottom, above the bottom safe-area inset.
  void viewWillLayoutSubviews() override;
  std::shared_ptr<ViewController> childForStatusBarStyle() const override { return selectedViewController(); }
  std::shared_ptr<ViewController> childForStatusBarHidden() const override { return selectedViewController(); }
  std::string renderedLine() const override { return ""; }

 protected:
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
  // Selects without going through the overridable setters.
  void select(int index);

 private:
  std::vector<std::shared_ptr<ViewController>> tabs_;
  int selectedIndex_ = 0;
  std::shared_ptr<TabBar> tabBar_ = std::make_shared<TabBar>();
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
