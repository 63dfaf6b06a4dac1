// The SIM's operator and the radio technology, found by class name once "CoreTelephony.framework"
// is loaded. Without a carrier the provider and the technology are nil.

#include <optional>

#include "platform/device/Device.h"
#include "platform/objc/Registry.h"

namespace {

std::optional<device::Carrier> carrier() { return device::Device::current().currentDescription().carrier; }

// The carrier object reads the device when asked, as the platform's object follows the SIM.
const std::shared_ptr<const objc::Class>& carrierClass() {
  using Field = std::string device::Carrier::*;
  auto field = [](Field member) {
    return [member](objc::Object&, const objc::Arguments&) -> objc::Value {
      std::optional<device::Carrier> current = carrier();
      if (!current) return {};
      return (*current).*member;
    };
  };
  static const std::shared_ptr<const objc::Class> kClass =
      std::make_shared<const objc::Class>(objc::Class("CTCarrier")
                                              .inFramework("CoreTelephony.framework")
                                              .instanceMethod("carrierName", field(&device::Carrier::name))
                                              .instanceMethod("mobileNetworkCode", field(&device::Carrier::mobileNetworkCode))
                                              .instanceMethod("mobileCountryCode", field(&device::Carrier::mobileCountryCode)));
  return kClass;
}

objc::Class networkInfo() {
  return objc::Class("CTTelephonyNetworkInfo")
      .inFramework("CoreTelephony.framework")
      .instanceMethod("subscriberCellularProvider",
                      [](objc::Object&, const objc::Arguments&) -> objc::Value {
                        if (!carrier()) return {};
                        return carrierClass()->makeInstance();
                      })
      .instanceMethod("currentRadioAccessTechnology", [](objc::Object&, const objc::Arguments&) -> objc::Value {
        std::optional<device::Carrier> current = carrier();
        if (!current) return {};
        return current->radioAccessTechnology;
      });
}

const objc::ClassRegistrar kNetworkInfo(networkInfo());

}  // namespace
