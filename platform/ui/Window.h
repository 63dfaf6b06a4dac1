#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

// Window levels: a window of a higher level lies above those of lower ones.
using WindowLevel = double;
inline constexpr WindowLevel UIWindowLevelNormal = 0;
inline constexpr WindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr WindowLevel UIWindowLevelAlert = 2000;

// The screen's root view. It shows its root controller's view and, above it, the views of
// presented controllers. Several windows may be visible; the top-most one that covers the screen
// (by level, then the latest shown) is what the screen text renders and the driver touches.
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
  // Showing a window adds it to the application's visible windows; hiding the key window gives
  // the key to the window that held it before, when that one is still visible.
  void setHidden(bool hidden) override;
  // A plain view laid over the whole window (no controller's) is recorded on the device as
  // shown and removed ("overlay"); so is a window above the normal level ("window"), with what it
  // shows when that changes while it is shown ("changed").
  void didAddSubview(View& subview) override;
  void willRemoveSubview(View& subview) override;
  // Told by a view of this window whose content may have changed: a view added, removed, hidden
  // or shown, a label's text, a button's title or state, an image view's picture. A shown window
  // above the normal level then records what it shows once the work of this moment has run, when
  // that differs from what it last recorded.
  void noteContentChange();
  WindowLevel windowLevel() const { return level_; }
  void setWindowLevel(WindowLevel level) { level_ = level; }

  // Takes the device's safe-area insets and appearance and passes changes to every view and
  // controller of the window (safeAreaInsetsDidChange, traitCollectionDidChange).
  void updateEnvironment();

  // The text field being edited, if any.
  View* firstResponder() const { return firstResponder_.get(); }
  void setFirstResponder(View* view) { firstResponder_ = view; }

 private:
  std::shared_ptr<ViewController> root_;
  LiveRef<View> firstResponder_;
  WindowLevel level_ = UIWindowLevelNormal;
  std::string recordedContent_;  // what the window showed when last recorded
  bool contentCheckPending_ = false;
};

}  // namespace ui
