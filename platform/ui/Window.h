#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

// The screen's root view. It shows its root controller's view and, above it, the views of
// presented controllers. The key window is what the screen text renders and the driver touches.
class Window : public View {
 public:
  // A window covering the device's screen; hidden until made key and visible.
  Window();
  explicit Window(Rect frame);
  ~Window() override;

  std::string typeName() const override { return "Window"; }

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  // Takes the device's safe-area insets and appearance and passes changes to every view and
  // controller of the window (safeAreaInsetsDidChange, traitCollectionDidChange).
  void updateEnvironment();

  // The text field being edited, if any.
  View* firstResponder() const { return firstResponder_.get(); }
  void setFirstResponder(View* view) { firstResponder_ = view; }

 private:
  std::shared_ptr<ViewController> root_;
  LiveRef<View> firstResponder_;
};

}  // namespace ui
