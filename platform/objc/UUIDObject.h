#pragma once

#include <memory>
#include <string>

#include "platform/objc/Class.h"

namespace objc {

// An instance of the platform's UUID class ("NSUUID") holding `uuidString`; it answers
// "UUIDString" with it.
std::shared_ptr<Object> makeUUIDObject(std::string uuidString);

}  // namespace objc
