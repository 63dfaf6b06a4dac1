#pragma once

#include <memory>
#include <string>

#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"

namespace brenvik {

// Stands in for a tab's root screen until that screen is built: its title and nothing else.
class TabPlaceholderViewController : public ui::ViewController {
 public:
  explicit TabPlaceholderViewController(std::string title);
  void viewDidLoad() override;
};

// The root tab bar controller.
class RootTabBarController : public ui::TabBarController {};

// The three tabs, Filter ("过滤器"), Home ("广告拦截") and Settings ("设置"), each in a navigation
// controller, with Home selected.
std::shared_ptr<RootTabBarController> buildRootTabs();

}  // namespace brenvik
