/*
 * Prepares screens as they are pushed and answers for the status bar. pushViewController() gives a
 * screen its back item before the base class shows it; tapping that item calls fallBack(), which
 * pops the screen again. The status-bar methods pass the question on to the top screen.
 */
#include "Brenvik/Main/TabBar/BaseNavigationVC.h"

#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"

namespace brenvik {

void BaseNavigationVC::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  setNavigationBarHidden(true);
  // Keeps the swipe available though the bar is hidden. Whether one may start is decided by the
  // recognizer's delegate, a role BaseViewController takes on.
  interactivePopGestureRecognizer().setEnabled(true);
  if (device::systemVersionAtLeast("11.0")) ui::NavigationBar::appearance().prefersLargeTitles = true;
}

void BaseNavigationVC::pushViewController(std::shared_ptr<ui::ViewController> controller, bool animated) {
  // The stack is still empty when a root is pushed, so a root gets no back item and is not told to
  // hide the tab bar.
  if (controller && !viewControllers().empty()) {
    controller->setHidesBottomBarWhenPushed(true);
    // Weak because the stack owns the screen, whose item owns the closure: a strong pointer would
    // close a cycle.
    std::weak_ptr<BaseNavigationVC> navigation = self<BaseNavigationVC>();
    auto back = std::make_shared<ui::BarButtonItem>(
        ui::Image::named("backBtn")->withRenderingMode(ui::ImageRenderingMode::alwaysOriginal),
        ui::BarButtonItemStyle::plain, [navigation] {
          if (auto strong = navigation.lock()) strong->fallBack();
        });
    controller->navigationItem().setLeftBarButtonItem(back);
  }
  ui::NavigationController::pushViewController(std::move(controller), true);
}

void BaseNavigationVC::fallBack() { popViewController(true); }

bool BaseNavigationVC::prefersStatusBarHidden() const {
  auto top = topViewController();
  return top ? top->prefersStatusBarHidden() : !hollin::Util::hasBottomSafeAreaInsets();
}

ui::StatusBarStyle BaseNavigationVC::preferredStatusBarStyle() const {
  auto top = topViewController();
  return top ? top->preferredStatusBarStyle() : ui::StatusBarStyle::defaultStyle;
}

}  // namespace brenvik
