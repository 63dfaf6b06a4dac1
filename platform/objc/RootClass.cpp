#include "platform/objc/Registry.h"

namespace objc {
namespace {

// The root: every class made without a superclass of its own inherits from it.
const ClassRegistrar kRootClass{Class("NSObject")};

}  // namespace
}  // namespace objc
