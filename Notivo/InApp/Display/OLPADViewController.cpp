/*
 * Finds the navigation controller by type, descending through the selected tab of tab bar
 * controllers. The navigation test comes first, as such a controller's own navigationController()
 * would name an enclosing one, if any.
 */
#include "Notivo/InApp/Display/OLPADViewController.h"

#include "platform/ui/TabBarController.h"

namespace notivo {

std::shared_ptr<ui::NavigationController> olpNavigationController(const std::shared_ptr<ui::ViewController>& controller) {
  if (!controller) return nullptr;
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller)) return navigation;
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller)) {
    return olpNavigationController(tabs->selectedViewController());
  }
  return controller->navigationController();
}

}  // namespace notivo
