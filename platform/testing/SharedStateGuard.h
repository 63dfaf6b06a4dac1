#pragma once

#include "platform/OLCommonLog/OLCommonLogManager.h"
#include "platform/objc/RuntimeSnapshot.h"
#include "platform/ui/Application.h"

namespace platform_testing {

// What the tests of one process share beyond their devices: the shared application, the object
// runtime's classes and methods, and the log manager's components and levels. The guard puts them
// back as it found them when it goes: the application forgets its launch (Application::reset) and
// the runtime and the log levels return to what they were when it was made. A fixture holds it
// after its device, so that the application lets go of its delegate while that device still runs.
class SharedStateGuard {
 public:
  SharedStateGuard() = default;
  ~SharedStateGuard() {
    ui::Application::shared().reset();
    runtime_.restore();
    logComponents_.restore();
  }
  SharedStateGuard(const SharedStateGuard&) = delete;
  SharedStateGuard& operator=(const SharedStateGuard&) = delete;

 private:
  const objc::RuntimeSnapshot runtime_ = objc::RuntimeSnapshot::take();
  const olcommonlog::ComponentsSnapshot logComponents_ = olcommonlog::ComponentsSnapshot::take();
};

}  // namespace platform_testing
