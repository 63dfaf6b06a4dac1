#pragma once

#include <functional>
#include <memory>

namespace ui {

class GestureRecognizer;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }
};

// A gesture a person can make; the driver performs it with begin().
class GestureRecognizer {
 public:
  explicit GestureRecognizer(std::function<void()> action) : action_(std::move(action)) {}

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Performs the gesture: when enabled and the delegate (if any) agrees, runs the action and
  // answers true.
  bool begin() {
    if (!enabled_) return false;
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
    if (action_) action_();
    return true;
  }

 private:
  std::function<void()> action_;
  bool enabled_ = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
};

}  // namespace ui
