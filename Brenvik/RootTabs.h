#pragma once

#include <memory>

#include "Brenvik/Main/TabBar/BubbleTabBarController.h"

namespace brenvik {

// The three tabs, Filter ("过滤器"), Home ("广告拦截") and Settings ("设置"), each in a navigation
// controller, behind the bubble tab bar with Home selected.
std::shared_ptr<BubbleTabBarController> buildRootTabs();

}  // namespace brenvik
