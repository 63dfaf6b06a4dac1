/*
 * Publishes two classes to the object registry: a location that holds a coordinate, and a manager
 * that reports the device's location setting to a delegate. Starting a manager numbers the request
 * and queues a block on the main queue; that block checks that its request is still the current
 * one, reads the setting, and sends the delegate either a location or an error. The manager's
 * mutex guards the delegate, the updating flag and the request number, because starts may come
 * from other queues.
 */
#include "platform/location/LocationService.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/objc/ArrayObject.h"
#include "platform/objc/ErrorObject.h"
#include "platform/objc/Registry.h"

namespace location {
namespace {

using objc::Arguments;
using objc::Object;
using objc::Value;

constexpr const char* kDidUpdateLocations = "locationManager:didUpdateLocations:";
constexpr const char* kDidFail = "locationManager:didFailWithError:";

// An object that can hand itself to others as a Value.
class SelfAware : public Object {
 public:
  using Object::Object;
  std::shared_ptr<Object> shared() const { return self_.lock(); }

  // Instances have to be made here: an object constructed directly has an empty self_, and
  // shared() would return null.
  template <typename T>
  static std::shared_ptr<T> make(std::shared_ptr<const objc::Class> objcClass) {
    auto made = std::make_shared<T>(std::move(objcClass));
    made->self_ = made;
    return made;
  }

 private:
  // Weak, because an object owning itself would never be destroyed.
  std::weak_ptr<Object> self_;
};

class LocationObject final : public SelfAware {
 public:
  using SelfAware::SelfAware;
  double latitude = 0;
  double longitude = 0;
};

// Yields nothing for an absent or non-numeric argument, which lets the initializer fall back to 0
// for that coordinate alone.
std::optional<double> numberAt(const Arguments& arguments, std::size_t index) {
  if (index >= arguments.size() || !arguments[index].plist().is_number()) return std::nullopt;
  return arguments[index].plist().get<double>();
}

// Built on first use, so the registrar at the end of the file and a manager's answer can both call
// it without depending on initialization order.
const std::shared_ptr<const objc::Class>& locationClass() {
  static const std::shared_ptr<const objc::Class> kClass = std::make_shared<const objc::Class>(
      objc::Class("CLLocation")
          .inFramework(kLocationFramework)
          .instances([](std::shared_ptr<const objc::Class> c) { return SelfAware::make<LocationObject>(std::move(c)); })
          .instanceMethod("initWithLatitude:longitude:",
                          [](Object& self, const Arguments& arguments) -> Value {
                            auto& location = static_cast<LocationObject&>(self);
                            location.latitude = numberAt(arguments, 0).value_or(0);
                            location.longitude = numberAt(arguments, 1).value_or(0);
                            // Initialization fills in the receiver and returns that same object,
                            // not a new one.
                            return location.shared();
                          })
          .instanceMethod("coordinate", [](Object& self, const Arguments&) -> Value {
            const auto& location = static_cast<const LocationObject&>(self);
            return nlohmann::json{{"latitude", location.latitude}, {"longitude", location.longitude}};
          }));
  return kClass;
}

device::LocationSetting currentSetting() { return device::Device::current().currentDescription().location; }

// A manager delivers one answer per start, unless updating stops (or starts again) first.
class LocationManager final : public SelfAware {
 public:
  using SelfAware::SelfAware;

  void setDelegate(const std::shared_ptr<Object>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  std::shared_ptr<Object> delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
  }

  // Gives the request a fresh number and queues its answer. The updating flag stays set after an
  // answer has gone out; stop() is what clears it.
  void start() {
    std::uint64_t start;
    {
      std::lock_guard lock(mutex_);
      start = ++starts_;
      updating_ = true;
    }
    // The queued block holds the manager weakly, so a pending answer does not keep it alive; if it
    // is gone by then, the block does nothing.
    std::weak_ptr<Object> weak = shared();
    dispatch::Queue::main()->async([weak, start] {
      if (auto manager = std::static_pointer_cast<LocationManager>(weak.lock())) manager->answer(start);
    });
  }

  void stop() {
    std::lock_guard lock(mutex_);
    updating_ = false;
  }

 private:
  void answer(std::uint64_t start) {
    std::shared_ptr<Object> delegate;
    {
      std::lock_guard lock(mutex_);
      // Two starts before the main queue runs leave starts_ at 2: the block carrying 1 returns
      // here and the block carrying 2 answers. The number also covers start, stop, start, where
      // the flag alone would let both blocks through.
      if (!updating_ || start != starts_) return;
      // The strong reference keeps the delegate alive through the call below. The lock is released
      // before that call, since a delegate may start or stop the manager from its callback and the
      // mutex is not recursive.
      delegate = delegate_.lock();
    }
    if (!delegate) return;
    // One copy of the setting decides the selector and supplies the coordinates, so a change made
    // meanwhile cannot mix two states in one answer.
    const device::LocationSetting setting = currentSetting();
    // Delegate methods are optional: one the delegate lacks is passed over.
    const char* selector = setting.state == device::LocationSetting::State::fix ? kDidUpdateLocations : kDidFail;
    if (!delegate->respondsToSelector(selector)) return;
    if (setting.state == device::LocationSetting::State::fix) {
      auto location = std::static_pointer_cast<LocationObject>(locationClass()->makeInstance());
      location->latitude = setting.latitude;
      location->longitude = setting.longitude;
      delegate->perform(kDidUpdateLocations,
                        {shared(), objc::makeArrayObject({Value(std::shared_ptr<Object>(location))})});
      return;
    }
    // States other than a fix and off are reported as an unknown location.
    const bool off = setting.state == device::LocationSetting::State::off;
    foundation::Error error{kLocationErrorDomain, off ? kLocationErrorDenied : kLocationErrorLocationUnknown,
                            off ? "Location services are off." : "The location is unknown."};
    delegate->perform(kDidFail, {shared(), objc::makeErrorObject(std::move(error))});
  }

  mutable std::mutex mutex_;
  std::weak_ptr<Object> delegate_;  // guarded by mutex_
  bool updating_ = false;           // guarded by mutex_
  std::uint64_t starts_ = 0;        // guarded by mutex_
};

LocationManager& managerOf(Object& self) { return static_cast<LocationManager&>(self); }

objc::Class managerClass() {
  return objc::Class("CLLocationManager")
      .inFramework(kLocationFramework)
      .instances([](std::shared_ptr<const objc::Class> c) { return SelfAware::make<LocationManager>(std::move(c)); })
      .classMethod("locationServicesEnabled",
                   [](const Arguments&) -> Value {
                     return currentSetting().state != device::LocationSetting::State::off;
                   })
      .instanceMethod("setDelegate:",
                      [](Object& self, const Arguments& arguments) -> Value {
                        // A call without arguments clears the delegate.
                        managerOf(self).setDelegate(arguments.empty() ? nullptr : arguments[0].object());
                        return {};
                      })
      .instanceMethod("delegate", [](Object& self, const Arguments&) -> Value { return managerOf(self).delegate(); })
      .instanceMethod("startUpdatingLocation",
                      [](Object& self, const Arguments&) -> Value {
                        managerOf(self).start();
                        return {};
                      })
      .instanceMethod("stopUpdatingLocation", [](Object& self, const Arguments&) -> Value {
        managerOf(self).stop();
        return {};
      });
}

const objc::ClassRegistrar kLocationManagerClass(managerClass());
// The registry holds its own copy of the class; instances made there and here behave alike.
const objc::ClassRegistrar kLocationClass{objc::Class(*locationClass())};

}  // namespace
}  // namespace location
