#pragma once

#include <memory>
#include <vector>

#include "platform/objc/Class.h"

namespace objc {

// An instance of the platform's array class ("NSArray") holding `elements`; it answers "count",
// "firstObject" (nil when empty) and "objectAtIndex:" (nil for an index out of range).
std::shared_ptr<Object> makeArrayObject(std::vector<Value> elements);

}  // namespace objc
