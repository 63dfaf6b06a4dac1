#include "platform/ui/Window.h"

#include "platform/device/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(Rect frame) : View(frame) { View::setHidden(true); }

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

namespace {

bool isOverlay(const View& view, const Window& window) {
  return !view.viewController() && view.frame() == window.bounds();
}

void record(const char* kind, const char* action, const View& view) {
  if (auto device = device::Device::currentIfAny()) device->record(kind, {{"action", action}, {"screen", summarize(view)}});
}

}  // namespace

void Window::setHidden(bool hidden) {
  const bool changed = hidden != isHidden();
  View::setHidden(hidden);
  if (auto window = self<Window>()) Application::shared().windowVisibilityChanged(window);
  if (changed && level_ > UIWindowLevelNormal) record("window", hidden ? "hidden" : "shown", *this);
}

void Window::didAddSubview(View& subview) {
  if (isOverlay(subview, *this)) record("overlay", "shown", subview);
}

void Window::willRemoveSubview(View& subview) {
  if (isOverlay(subview, *this)) record("overlay", "removed", subview);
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
