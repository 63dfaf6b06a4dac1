#pragma once

#include <memory>

#include "platform/extension/NSExtensionContext.h"

namespace extension {

// The principal object of an extension: the host creates one per request and begins the request.
class NSExtensionRequestHandling {
 public:
  virtual ~NSExtensionRequestHandling() = default;
  virtual void beginRequest(std::shared_ptr<NSExtensionContext> context) = 0;
};

// The one symbol a plug-in exports: creates its principal object, owned by the caller.
inline constexpr const char* kPrincipalObjectFactorySymbol = "BrenvikCreatePrincipalObject";
using PrincipalObjectFactory = NSExtensionRequestHandling* (*)();

}  // namespace extension

// Names a plug-in's principal class; put once in the plug-in's source, outside any namespace.
#define BRENVIK_EXTENSION_PRINCIPAL_CLASS(Class)                                               \
  extern "C" __attribute__((visibility("default"))) ::extension::NSExtensionRequestHandling* \
  BrenvikCreatePrincipalObject() {                                                            \
    return new Class();                                                                       \
  }
