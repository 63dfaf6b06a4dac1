// The advertising identifier, found by class name once "AdSupport.framework" is loaded.

#include "platform/device/Device.h"
#include "platform/objc/Registry.h"
#include "platform/objc/UUIDObject.h"

namespace {

objc::Class identifierManager() {
  return objc::Class("ASIdentifierManager")
      .inFramework("AdSupport.framework")
      .instanceMethod("advertisingIdentifier", [](objc::Object&, const objc::Arguments&) -> objc::Value {
        return objc::makeUUIDObject(device::Device::current().currentDescription().advertisingIdentifier);
      });
}

const objc::ClassRegistrar kIdentifierManager(identifierManager());

}  // namespace
