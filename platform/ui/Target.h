#pragma once

#include <functional>
#include <memory>

namespace ui {

// Target and action: a call of `action` on `target`, held weakly as the platform holds targets.
// Once the target is gone the call does nothing.
template <class T, class... Args>
std::function<void(Args...)> targetAction(const std::shared_ptr<T>& target, void (T::*action)(Args...)) {
  std::weak_ptr<T> weak = target;
  return [weak, action](Args... args) {
    if (auto t = weak.lock()) ((*t).*action)(args...);
  };
}

}  // namespace ui
