#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

namespace device {
class Device;
}

namespace brenvik {

// Observes one notification name on the current device's centre for as long as it lives. A
// screen may outlive its device (a test's window, say): then there is nothing left to remove.
class ScopedObserver {
 public:
  ScopedObserver() = default;
  ScopedObserver(std::string name, foundation::NotificationCenter::Callback callback);
  ~ScopedObserver();
  ScopedObserver(ScopedObserver&& other) noexcept;
  ScopedObserver& operator=(ScopedObserver&& other) noexcept;
  ScopedObserver(const ScopedObserver&) = delete;
  ScopedObserver& operator=(const ScopedObserver&) = delete;

 private:
  void reset();

  std::weak_ptr<device::Device> device_;
  foundation::NotificationCenter::Token token_ = 0;
};

}  // namespace brenvik
