#pragma once

#include <memory>

#include "platform/foundation/Error.h"
#include "platform/objc/Class.h"

namespace objc {

// An instance of the platform's error class ("NSError") for `error`; it answers "domain", "code"
// and "localizedDescription".
std::shared_ptr<Object> makeErrorObject(foundation::Error error);

}  // namespace objc
