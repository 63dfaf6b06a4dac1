/*
 * Tries the app's own web page first and falls back on the application's URL opening.
 * openMessageLink hands the link to pushWebPage, whose result alone decides whether the fallback
 * runs.
 */
#include "Notivo/InApp/Display/InAppLink.h"

#include "Notivo/InApp/Display/OLPADViewController.h"
#include "OLCommon/OLUtils.h"
#include "platform/objc/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/ControllerObject.h"
#include "platform/ui/Window.h"

namespace notivo::internal {
namespace {

std::shared_ptr<ui::NavigationController> appNavigationController() {
  auto delegate = ui::Application::shared().delegate();
  auto window = delegate ? delegate->window() : nullptr;
  return window ? olpNavigationController(window->rootViewController()) : nullptr;
}

bool pushWebPage(const std::string& url, const std::string& className) {
  if (className.empty()) return false;
  std::shared_ptr<const objc::Class> pageClass = objc::lookUpClass(className);
  if (!pageClass) return false;
  std::shared_ptr<objc::Object> page = pageClass->makeInstance();
  std::shared_ptr<ui::ViewController> controller = page ? ui::controllerOf(*page) : nullptr;
  if (!controller) return false;
  // The navigation controller is looked up before the page gets its link, so each false return
  // comes before setUrl: and the push, and the fallback can't open the link a second time.
  auto navigation = appNavigationController();
  if (!navigation) return false;
  page->perform("setUrl:", {objc::Value(url)});
  navigation->pushViewController(controller, true);
  return true;
}

}  // namespace

void openMessageLink(const std::string& url, const std::string& webViewClassString) {
  if (olcommon::OLUtils::isEmptyString(url)) return;
  if (pushWebPage(url, webViewClassString)) return;
  ui::Application::shared().openURL(url);
}

}  // namespace notivo::internal
