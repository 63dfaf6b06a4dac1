/*
 * Finds the front-most view controller and answers screen questions from the current device's
 * description. The notch and bottom-inset checks both build on safeAreaInsets, so they follow a
 * changed description at once. Sharing only writes a record on the device.
 */
#include "platform/Hollin/UtilScreen.h"

#include "platform/device/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace hollin::Util {
namespace {

// Taller than a plain status bar: the screen has a notch or an island.
constexpr double kPlainStatusBarHeight = 20;

}  // namespace

std::shared_ptr<ui::ViewController> topViewController() {
  auto window = ui::Application::shared().keyWindow();
  std::shared_ptr<ui::ViewController> controller = window ? window->rootViewController() : nullptr;
  if (!controller) {
    // One shared object for the whole process, so repeated calls without a root get the same
    // controller.
    static const auto placeholder = std::make_shared<ui::ViewController>();
    return placeholder;
  }
  while (true) {
    // Presentation is checked first because a presented controller covers the tabs or stack
    // beneath it. A controller that names itself as presented is passed over, or the loop would
    // never end.
    if (auto presented = controller->presentedViewController(); presented && presented != controller) {
      controller = presented;
    } else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller);
               tabs && tabs->selectedViewController()) {
      controller = tabs->selectedViewController();
    } else if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller);
               nav && nav->topViewController()) {
      controller = nav->topViewController();
    } else {
      // Also reached by a tab bar without a selection or an empty navigation stack, which then
      // count as front-most themselves.
      return controller;
    }
  }
}

ui::Color getColor(const ui::Color& light, const ui::Color& dark) { return ui::Color::dynamic(light, dark); }

ui::EdgeInsets safeAreaInsets() {
  device::EdgeInsets insets = ui::currentDeviceDescription().safeAreaInsets;
  return {insets.top, insets.left, insets.bottom, insets.right};
}

// Strictly greater: a top inset of 20 is a plain status bar, while 47 means a notch.
bool hasTopNotch() { return safeAreaInsets().top > kPlainStatusBarHeight; }

bool hasBottomSafeAreaInsets() { return safeAreaInsets().bottom > 0; }

void shareWithFriends(const std::string& comment, const std::shared_ptr<ui::View>& view, const std::string& appID) {
  // Without a view the anchor is recorded as an empty string.
  device::Device::current().record(
      "share", {{"comment", comment}, {"appID", appID}, {"anchor", view ? view->layoutName() : std::string()}});
}

}  // namespace hollin::Util
