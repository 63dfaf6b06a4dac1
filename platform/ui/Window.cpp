/*
 * Runs a window: it installs the root controller's view, drives that controller's appearance
 * callbacks and records on the current device what overlays and windows above the normal level
 * show. Showing or hiding such a window records at once, while content changes go through one
 * delayed check. Both paths keep recordedContent_ up to date, so the check can drop a change that
 * leads back to what was last recorded.
 */
#include "platform/ui/Window.h"

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

// The qualified call skips this class's override, which would otherwise run here, before a
// shared_ptr owns the window.
Window::Window(Rect frame) : View(frame) { View::setHidden(true); }

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  bool visible = !isHidden();
  // The local pointer keeps the old controller alive after root_ is reset, until its closing
  // callback has run.
  if (auto old = root_) {
    if (visible) old->beginAppearanceTransition(false, false);
    // Asking for the view only if loaded avoids building one just to remove it.
    if (old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
    root_.reset();
    if (visible) old->endAppearanceTransition();
  }
  root_ = std::move(controller);
  if (!root_) return;
  auto view = root_->view();
  view->setFrame(bounds());
  // Index 0 puts the root's view beneath whatever the window already holds.
  insertSubview(view, 0);
  // In a hidden window the callbacks wait for makeKeyAndVisible.
  if (visible) root_->appear(false);
}

void Window::makeKeyAndVisible() {
  Application::shared().setKeyWindow(self<Window>());
  setHidden(false);
  // Insets and traits are set before the root appears, so its callbacks already find the current
  // values. Layout comes last to take in what those callbacks change.
  updateEnvironment();
  if (root_) root_->appear(false);
  layoutIfNeeded();
}

namespace {

// When what a window shows is looked at after a change: at the virtual clock's next step, or at
// the next frame of a real display, once all the work of the moment has run (a timer's first tick
// among it), so that only the state the moment ends in is recorded.
constexpr double kVirtualClockStep = 1e-9;
constexpr double kFrame = 1.0 / 60;

// The frame must match exactly at the moment the view is added or removed; one resized to full
// size later is not recorded as shown.
bool isOverlay(const View& view, const Window& window) {
  return !view.viewController() && view.frame() == window.bounds();
}

void record(const char* kind, const char* action, const std::string& screen) {
  if (auto device = device::Device::currentIfAny()) device->record(kind, {{"action", action}, {"screen", screen}});
}

}  // namespace

void Window::setHidden(bool hidden) {
  // Read before the base class changes the flag. The application is told on every call, but a
  // record is made only for a real change.
  const bool changed = hidden != isHidden();
  View::setHidden(hidden);
  if (auto window = self<Window>()) Application::shared().windowVisibilityChanged(window);
  if (changed && level_ > UIWindowLevelNormal) {
    recordedContent_ = summarize(*this);
    record("window", hidden ? "hidden" : "shown", recordedContent_);
  }
}

void Window::didAddSubview(View& subview) {
  if (isOverlay(subview, *this)) record("overlay", "shown", summarize(subview));
}

void Window::willRemoveSubview(View& subview) {
  if (isOverlay(subview, *this)) record("overlay", "removed", summarize(subview));
}

void Window::noteContentChange() {
  if (contentCheckPending_ || isHidden() || level_ <= UIWindowLevelNormal) return;
  auto device = device::Device::currentIfAny();
  std::weak_ptr<Window> window = self<Window>();
  if (!device || window.expired()) return;
  // Set only once a check is sure to be queued; set before the early returns above, it could block
  // all later checks. While it is set, further notes join the queued check.
  contentCheckPending_ = true;
  // The weak pointer lets the window go away while the check is waiting.
  device->dispatch().main()->asyncAfter(device->clock().isVirtual() ? kVirtualClockStep : kFrame, [window] {
    auto shown = window.lock();
    if (!shown) return;
    // Cleared before the hidden test, so a check that ends early still lets the next change queue
    // another.
    shown->contentCheckPending_ = false;
    if (shown->isHidden()) return;
    std::string content = summarize(*shown);
    // A label that goes from A to B and back to A within one moment ends here without a record.
    if (content == shown->recordedContent_) return;
    shown->recordedContent_ = std::move(content);
    record("window", "changed", shown->recordedContent_);
  });
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::updateEnvironment() {
  device::EdgeInsets insets = currentDeviceDescription().safeAreaInsets;
  setSafeAreaInsets({insets.top, insets.left, insets.bottom, insets.right});
  TraitCollection traits = TraitCollection::current();
  updateSubtreeEnvironment({0, 0}, bounds(), safeAreaInsets(), traits);
  // The copy keeps the root alive should a callback replace it during the update.
  if (auto root = root_) root->updateTraits(traits);
}

}  // namespace ui
