#include "Brenvik/RootTabs.h"

#include <vector>

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace brenvik {
namespace {

struct Tab {
  const char* title;
  const char* image;
  int tag;
};

constexpr Tab kTabs[] = {
    {"过滤器", "Filter_TabBar", 0},
    {"广告拦截", "AdBlock_TabBar", 2},
    {"设置", "Setting_TabBar", 1},
};

constexpr int kHomeTabIndex = 1;

}  // namespace

TabPlaceholderViewController::TabPlaceholderViewController(std::string title) { setTitle(std::move(title)); }

void TabPlaceholderViewController::viewDidLoad() {
  view()->setBackgroundColor(ThemeColors::background());
  auto label = std::make_shared<ui::Label>();
  label->setText(title());
  label->setTextColor(ThemeColors::text());
  view()->addSubview(label);
}

std::shared_ptr<RootTabBarController> buildRootTabs() {
  std::vector<std::shared_ptr<ui::ViewController>> controllers;
  for (const Tab& tab : kTabs) {
    const std::string title = hollin::__(tab.title);
    auto navigation = std::make_shared<ui::NavigationController>(
        std::make_shared<TabPlaceholderViewController>(title));
    navigation->setTabBarItem(std::make_shared<ui::TabBarItem>(title, ui::Image::named(tab.image), tab.tag));
    controllers.push_back(std::move(navigation));
  }
  auto tabs = std::make_shared<RootTabBarController>();
  tabs->setViewControllers(std::move(controllers));
  tabs->tabBar()->setTintColor(hollin::Util::getColor(hollin::UIColor(0x272E7B, 1.0), hollin::UIColor(0xFFFFFF, 1.0)));
  tabs->setSelectedIndex(kHomeTabIndex);
  return tabs;
}

}  // namespace brenvik
