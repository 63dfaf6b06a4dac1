#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(Rect frame) : View(frame) { setHidden(true); }

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  bool visible = !isHidden();
  if (auto old = root_) {
    if (visible) old->beginAppearanceTransition(false, false);
    if (old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
    root_.reset();
    if (visible) old->endAppearanceTransition();
  }
  root_ = std::move(controller);
  if (!root_) return;
  auto view = root_->view();
  view->setFrame(bounds());
  insertSubview(view, 0);
  if (visible) root_->appear(false);
}

void Window::makeKeyAndVisible() {
  Application::shared().setKeyWindow(self<Window>());
  setHidden(false);
  updateEnvironment();
  if (root_) root_->appear(false);
  layoutIfNeeded();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::updateEnvironment() {
  device::EdgeInsets insets = currentDeviceDescription().safeAreaInsets;
  setSafeAreaInsets({insets.top, insets.left, insets.bottom, insets.right});
  TraitCollection traits = TraitCollection::current();
  updateSubtreeEnvironment({0, 0}, bounds(), safeAreaInsets(), traits);
  if (auto root = root_) root->updateTraits(traits);
}

}  // namespace ui
