/*
 * Ties a notification observer to the lifetime of a returned holder: registering yields a token,
 * and the last copy of the holder to go removes it.
 */
#include "OLCommon/internal/DeviceObservation.h"

#include "platform/device/Device.h"

namespace olcommon::internal {

std::shared_ptr<void> observeNotification(const std::shared_ptr<device::Device>& device, std::string name,
                                          foundation::NotificationCenter::Callback callback,
                                          const std::shared_ptr<void>& object) {
  const foundation::NotificationCenter::Token token =
      device->notificationCenter().addObserver(std::move(name), std::move(callback), object);
  // The holder points to null yet still owns the deleter, so it tests false while active. The weak
  // pointer keeps it from prolonging the device's life.
  return std::shared_ptr<void>(nullptr, [weakDevice = std::weak_ptr<device::Device>(device), token](void*) {
    if (std::shared_ptr<device::Device> alive = weakDevice.lock()) alive->notificationCenter().removeObserver(token);
  });
}

}  // namespace olcommon::internal
