/*
 * Ties one notification registration to an object's life: it is added to the current device's
 * centre on construction and removed on destruction or when another observer is moved in. A token
 * of 0 means nothing is registered; a moved-from observer is left at 0, so only one object removes
 * a given registration.
 */
#include "Brenvik/Main/ScopedObserver.h"

#include <utility>

#include "platform/device/Device.h"

namespace brenvik {

ScopedObserver::ScopedObserver(std::string name, foundation::NotificationCenter::Callback callback) {
  std::shared_ptr<device::Device> device = device::Device::currentShared();
  token_ = device->notificationCenter().addObserver(std::move(name), std::move(callback));
  device_ = device;
}

ScopedObserver::~ScopedObserver() { reset(); }

ScopedObserver::ScopedObserver(ScopedObserver&& other) noexcept
    : device_(std::move(other.device_)), token_(std::exchange(other.token_, 0)) {}

ScopedObserver& ScopedObserver::operator=(ScopedObserver&& other) noexcept {
  if (this != &other) {
    // The old registration has to go first; once its token is overwritten it can no longer be
    // removed.
    reset();
    device_ = std::move(other.device_);
    token_ = std::exchange(other.token_, 0);
  }
  return *this;
}

void ScopedObserver::reset() {
  // The lock also keeps the device alive while its centre is being called.
  if (std::shared_ptr<device::Device> device = device_.lock(); device && token_ != 0) {
    device->notificationCenter().removeObserver(token_);
  }
  token_ = 0;
  device_.reset();
}

}  // namespace brenvik
