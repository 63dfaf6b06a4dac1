/*
 * Assembles the app's root tab controller. Each root controller is wrapped in a navigation
 * controller that carries the tab item, and the finished list is handed over in display order. The
 * view is loaded before the tabs are set, and the selection comes last because it indexes into
 * that list.
 */
#include "Brenvik/RootTabs.h"

#include "Brenvik/Main/Filter/VC/BVFilterViewController.h"
#include "Brenvik/Main/Home/VC/BVHomeViewController.h"
#include "Brenvik/Main/Setting/VC/BVSettingViewController.h"
#include "Brenvik/Main/TabBar/BaseNavigationVC.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"

namespace brenvik {
namespace {

struct Tab {
  const char* title;
  const char* image;
  int tag;
};

// A position in the list given to setViewControllers, not a tag: Home is at index 1 but has tag 2,
// while tag 1 belongs to Settings.
constexpr int kHomeTabIndex = 1;

std::shared_ptr<BaseNavigationVC> makeTab(std::shared_ptr<ui::ViewController> root, const Tab& tab) {
  auto navigation = std::make_shared<BaseNavigationVC>(std::move(root));
  // The item is set on the navigation controller, since that is what the tab controller holds. It
  // is a plain ui::TabBarItem, so it carries no tint of its own.
  navigation->setTabBarItem(std::make_shared<ui::TabBarItem>(hollin::__(tab.title), ui::Image::named(tab.image), tab.tag));
  return navigation;
}

}  // namespace

std::shared_ptr<BubbleTabBarController> buildRootTabs() {
  auto tabs = std::make_shared<BubbleTabBarController>();
  // Its view installs the bubble bar, which must be there to receive the tabs.
  tabs->loadViewIfNeeded();
  tabs->setViewControllers({
      makeTab(std::make_shared<BVFilterViewController>(), {"过滤器", "Filter_TabBar", 0}),
      makeTab(std::make_shared<BVHomeViewController>(), {"广告拦截", "AdBlock_TabBar", 2}),
      makeTab(std::make_shared<BVSettingViewController>(), {"设置", "Setting_TabBar", 1}),
  });
  tabs->tabBar()->setTintColor(hollin::Util::getColor(hollin::UIColor(0x272E7B, 1.0), hollin::UIColor(0xFFFFFF, 1.0)));
  tabs->setSelectedIndex(kHomeTabIndex);
  return tabs;
}

}  // namespace brenvik
