/*
 * Shows an alert with one cancel button and any number of further ones, and passes the index of
 * the tapped button to a block. The controller to present from is found first, and without one
 * nothing is built. The block is copied into each button's action, so taps work without the
 * returned object.
 */
#include "Notivo/OLPAlertView.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace notivo {
namespace {

// Follows the chain of presented controllers to its end, since the alert has to go on top of
// whatever is already presented. Null without a key window or a root controller.
std::shared_ptr<ui::ViewController> frontController() {
  std::shared_ptr<ui::Window> window = ui::Application::shared().keyWindow();
  std::shared_ptr<ui::ViewController> controller = window ? window->rootViewController() : nullptr;
  while (controller && controller->presentedViewController()) controller = controller->presentedViewController();
  return controller;
}

}  // namespace

std::shared_ptr<OLPAlertView> OLPAlertView::showWithTitle(const std::string& title, const std::string& message,
                                                         AlertBlock block, const std::string& cancelButtonTitle,
                                                         const std::vector<std::string>& otherButtonTitles) {
  std::shared_ptr<ui::ViewController> front = frontController();
  if (!front) return nullptr;
  auto alert = std::make_shared<OLPAlertView>();
  alert->alertBlock_ = std::move(block);
  alert->controller_ = std::make_shared<ui::AlertController>(title, message, ui::AlertControllerStyle::alert);
  // The cancel title goes first so that its index is 0: "No" with "Yes" and "Later" reports 0, 1
  // and 2.
  std::vector<std::string> titles = {cancelButtonTitle};
  titles.insert(titles.end(), otherButtonTitles.begin(), otherButtonTitles.end());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // Each button holds the block, so the alert needs no one to keep it.
    alert->controller_->addAction(std::make_shared<ui::AlertAction>(
        titles[i], i == 0 ? ui::AlertActionStyle::cancel : ui::AlertActionStyle::defaultStyle,
        [block = alert->alertBlock_, index = static_cast<long>(i)](ui::AlertAction&) {
          // An empty block is allowed; calling it unchecked would throw.
          if (block) block(index);
        }));
  }
  front->present(alert->controller_, true);
  return alert;
}

void OLPAlertView::alertViewClickedButtonAtIndex(long buttonIndex) {
  if (alertBlock_) alertBlock_(buttonIndex);
}

}  // namespace notivo
