// In-app messages and the screen's turn: the app asks for no in-app message on its own, so the
// device tool asks the push library by class name, as a caller of its interface would.

#include "platform/objc/Registry.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Application.h"

namespace simulator::internal {
namespace {

std::string askPushLibrary(const std::string& selector, const objc::Arguments& arguments) {
  std::shared_ptr<const objc::Class> notivo = objc::lookUpClass("Notivo");
  if (!notivo || !notivo->respondsToSelector(selector)) throw CommandError("the app has no in-app messages");
  notivo->perform(selector, arguments);
  return "";
}

ui::InterfaceOrientation orientationNamed(const std::string& name) {
  if (name == "portrait") return ui::InterfaceOrientation::portrait;
  if (name == "upside-down") return ui::InterfaceOrientation::portraitUpsideDown;
  if (name == "landscape-left") return ui::InterfaceOrientation::landscapeLeft;
  if (name == "landscape-right") return ui::InterfaceOrientation::landscapeRight;
  throw CommandError("rotate takes portrait, upside-down, landscape-left or landscape-right, not '" + name + "'");
}

}  // namespace

CommandGroup inAppCommands() {
  return {
      {"inapp launch",
       {.needsApp = true, .run = [](const Words&, const auto&) { return askPushLibrary("addLaunchMessage", {}); }}},
      {"inapp card",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) { return askPushLibrary("addCardMessageWithLabel:", {a[0]}); }}},
      {"rotate",
       {.arguments = 1, .needsApp = true,
        .check = [](const Words& a) { orientationNamed(a[0]); },
        .run = [](const Words& a, const auto&) {
          ui::Application::shared().setStatusBarOrientation(orientationNamed(a[0]));
          return std::string();
        }}},
  };
}

}  // namespace simulator::internal
