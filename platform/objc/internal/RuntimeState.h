#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objc/Class.h"
#include "platform/objc/Selector.h"

namespace objc::internal {

// One instance method of one class. Its selector and types never change; its implementation
// changes under the registry's lock.
struct MethodSlot {
  MethodSlot(std::string selector, std::string types, std::string argumentCodes, IMP imp)
      : selector(std::move(selector)), types(std::move(types)), argumentCodes(std::move(argumentCodes)),
        imp(std::move(imp)) {}

  const std::string selector;
  const std::string types;
  const std::string argumentCodes;  // TypeEncoding::argumentCodes
  IMP imp;                          // requires RuntimeState::mutex
};

// One registration of a name. Permanent ones have no owner; a scoped one lasts as long as its
// owner (a ClassRegistrar). A null class hides the name.
struct Registration {
  const void* owner;
  std::shared_ptr<const Class> objcClass;
};

// The registry: classes by name and every class's methods, under one lock.
struct RuntimeState {
  std::mutex mutex;
  // Moves on, under mutex, whenever what a call finds or runs may change: a class registered or
  // gone, a method added, replaced or exchanged. A call trusts a lookup made at the same version.
  std::atomic<std::uint64_t> version{1};
  // Requires mutex. The last registration of a name decides.
  std::map<std::string, std::vector<Registration>, std::less<>> names;
  // Requires mutex. The methods of registered classes, the methods the runtime's calls added and
  // every implementation they moved, kept for the life of the process (as a loaded image's code
  // is), so that a call under way may run one it does not own.
  std::vector<std::shared_ptr<const void>> kept;

  // Requires mutex.
  void changed() { version.fetch_add(1, std::memory_order_release); }
};

// Made on first use and never destroyed, so registrars and classes of any translation unit may
// use it during static initialisation and destruction.
RuntimeState& runtimeState();

// Class's private parts, for the runtime's own code.
struct ClassTables {
  static auto& instanceMethods(const Class& c) { return c.instanceMethods_; }
  static const auto& classMethods(const Class& c) { return c.classMethods_; }
  static std::uint64_t serial(const Class& c) { return c.serial_; }
};

// A lookup as a call uses it: the method found and the implementation it had at the time.
struct FoundMethod {
  const MethodSlot* slot = nullptr;
  const InstanceMethod* imp = nullptr;
};

// The instance method of that selector, own or inherited, and its implementation now: from this
// thread's cache of lookups while the version has not moved, else looked up under the lock. The
// two pointers stay valid during a call the class's owner keeps alive. Any thread.
FoundMethod findInstanceMethod(const Class& c, const Selector& selector);

// Deeper than any real hierarchy; ends a walk through superclasses that name each other.
inline constexpr int kMaxDepth = 64;

// What follows requires runtimeState().mutex.

// The class registered under `name` now, or nullptr when none is or it is hidden.
const std::shared_ptr<const Class>* registeredLocked(RuntimeState& state, std::string_view name);
// The superclass a lookup walks to now, or nullptr at a root or an unregistered name.
const Class* superclassLocked(RuntimeState& state, const Class& c);
// The instance method of that selector, own or inherited; nullptr when none.
std::shared_ptr<MethodSlot> findInstanceMethodLocked(RuntimeState& state, const Class& c, std::string_view selector);
// The class method of that selector, own or inherited; nullptr when none.
std::shared_ptr<const ClassMethod> findClassMethodLocked(RuntimeState& state, const Class& c,
                                                         std::string_view selector);

}  // namespace objc::internal
