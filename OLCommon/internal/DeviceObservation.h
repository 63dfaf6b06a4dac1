#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

namespace device {
class Device;
}

namespace olcommon::internal {

// Observes `name` on the device's notification centre (with `object`, only its posts) until the
// returned holder goes; a holder that outlives its device has nothing left to remove.
std::shared_ptr<void> observeNotification(const std::shared_ptr<device::Device>& device, std::string name,
                                          foundation::NotificationCenter::Callback callback,
                                          const std::shared_ptr<void>& object = nullptr);

}  // namespace olcommon::internal
