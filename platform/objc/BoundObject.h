#pragma once

#include <memory>

#include "platform/objc/Class.h"

namespace objc {

// An instance that stands for a C++ object living elsewhere (a screen, the app delegate), so that
// calls sent through the runtime reach its C++ members. It does not own that object: it reads as
// unbound once the object's liveness token has gone.
template <class T>
class BoundObject final : public Object {
 public:
  BoundObject(std::shared_ptr<const Class> objcClass, T& owner, std::weak_ptr<const void> alive)
      : Object(std::move(objcClass)), owner_(&owner), alive_(std::move(alive)) {}

  T* owner() const { return alive_.expired() ? nullptr : owner_; }

 private:
  T* const owner_;
  const std::weak_ptr<const void> alive_;
};

// The C++ object behind `self`, or nullptr when `self` stands for no live T (a method that runs
// on an instance of another kind, after an exchange or an add, finds nullptr rather than a bad
// cast).
template <class T>
T* boundObject(Object& self) {
  auto* bound = dynamic_cast<BoundObject<T>*>(&self);
  return bound ? bound->owner() : nullptr;
}

}  // namespace objc
