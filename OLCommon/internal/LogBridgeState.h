#pragma once

#include <memory>
#include <mutex>

namespace foundation {
class Bundle;
}
namespace objc {
class Class;
}

namespace olcommon::internal {

// What the log bridge keeps for the process: the manager class once found, whether the one-time
// probe found it, and the message bundle once looked up.
class LogBridgeState {
 public:
  std::shared_ptr<const objc::Class> managerClass();
  bool managerPresent();
  const foundation::Bundle* bundle();

 private:
  std::mutex mutex_;
  std::shared_ptr<const objc::Class> manager_;  // guarded by mutex_
  std::once_flag probe_;
  bool present_ = false;  // written once by probe_
  bool bundleLookedUp_ = false;  // guarded by mutex_
  std::shared_ptr<foundation::Bundle> bundle_;  // guarded by mutex_
};

}  // namespace olcommon::internal
