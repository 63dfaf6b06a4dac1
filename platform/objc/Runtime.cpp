/*
 * Looks up and changes instance methods through shared slots, each holding a selector, a type
 * encoding and an implementation. A Method is a share in such a slot, so a changed implementation
 * shows through every Method that refers to it. The functions that read or change tables,
 * implementations or superclasses do so under the runtime's mutex. A change hands what it
 * displaces to state.kept, because a call may still be running it, and then calls state.changed().
 */
#include "platform/objc/Runtime.h"

#include <mutex>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/objc/TypeEncoding.h"
#include "platform/objc/internal/RuntimeState.h"

namespace objc {

// The one way from these functions to a Method's private constructor and slot, which keeps both
// out of reach of the header's users.
class MethodAccess {
 public:
  static Method make(std::shared_ptr<internal::MethodSlot> slot) { return Method(std::move(slot)); }
  static const std::shared_ptr<internal::MethodSlot>& slot(const Method& m) { return m.slot_; }
};

namespace {

// Only writes the log line; each caller returns its own failure value.
void refuse(std::string_view call, std::string_view why) {
  foundation::logLine("objc: " + std::string(call) + " " + std::string(why) + "; nothing changes");
}

// Adds an own method to the class; requires the runtime's lock.
bool addLocked(internal::RuntimeState& state, const Class& cls, std::string_view name, IMP imp,
               const TypeEncoding& types) {
  auto& methods = internal::ClassTables::instanceMethods(cls);
  // Looks at the class's own table alone, so a method inherited under this name does not stop the
  // class from getting its own.
  if (methods.contains(name)) return false;
  auto slot = std::make_shared<internal::MethodSlot>(std::string(name), types.text(), types.argumentCodes(),
                                                     std::move(imp));
  // Has to come before the next line, which moves the slot away.
  state.kept.push_back(slot);
  methods.emplace(std::string(name), std::move(slot));
  state.changed();
  return true;
}

}  // namespace

const std::string& Method::name() const {
  // Static, so the reference returned for an empty method stays valid.
  static const std::string kNone;
  return slot_ ? slot_->selector : kNone;
}

IMP imp_implementationWithBlock(InstanceMethod block) {
  if (!block) return nullptr;
  return std::make_shared<const InstanceMethod>(std::move(block));
}

Method class_getInstanceMethod(const std::shared_ptr<const Class>& cls, std::string_view name) {
  if (!cls) return {};
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  // An inherited method comes back as the superclass's own slot. Exchanging it would change the
  // superclass too, which is why callers first give the class its own method with
  // class_addMethod().
  return MethodAccess::make(internal::findInstanceMethodLocked(state, *cls, name));
}

bool class_addMethod(const std::shared_ptr<const Class>& cls, std::string_view name, IMP imp, std::string_view types) {
  if (!cls || !imp) {
    refuse("class_addMethod", "needs a class and an implementation");
    return false;
  }
  std::optional<TypeEncoding> encoding = TypeEncoding::parse(types);
  if (!encoding) {
    refuse("class_addMethod", "cannot read the type encoding \"" + std::string(types) + "\"");
    return false;
  }
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  return addLocked(state, *cls, name, std::move(imp), *encoding);
}

IMP class_replaceMethod(const std::shared_ptr<const Class>& cls, std::string_view name, IMP imp,
                        std::string_view types) {
  if (!cls || !imp) {
    refuse("class_replaceMethod", "needs a class and an implementation");
    return nullptr;
  }
  // Parsed here but judged only further down: when the class has its own method, the types are not
  // used, and an unreadable encoding is no reason to refuse.
  std::optional<TypeEncoding> encoding = TypeEncoding::parse(types);
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  auto& methods = internal::ClassTables::instanceMethods(*cls);
  if (auto own = methods.find(name); own != methods.end()) {
    // Only the implementation changes. The slot keeps its selector and types, and each Method
    // already holding it sees the new one.
    IMP previous = std::exchange(own->second->imp, std::move(imp));
    state.kept.push_back(previous);
    state.changed();
    return previous;
  }
  if (!encoding) {
    refuse("class_replaceMethod", "cannot read the type encoding \"" + std::string(types) + "\"");
    return nullptr;
  }
  // Cannot find the name taken: its absence was checked under the same lock.
  addLocked(state, *cls, name, std::move(imp), *encoding);
  return nullptr;
}

void method_exchangeImplementations(const Method& m1, const Method& m2) {
  const auto& a = MethodAccess::slot(m1);
  const auto& b = MethodAccess::slot(m2);
  if (!a || !b) {
    refuse("method_exchangeImplementations", "needs two methods");
    return;
  }
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  state.kept.push_back(a->imp);
  state.kept.push_back(b->imp);
  // Selectors and types stay where they are. If "appear:" has A and "hook_appear:" has B, then
  // "appear:" runs B afterwards and "hook_appear:" runs A. Exchanging a method with itself leaves
  // it as it was.
  std::swap(a->imp, b->imp);
  state.changed();
}

IMP method_getImplementation(const Method& m) {
  const auto& slot = MethodAccess::slot(m);
  if (!slot) return nullptr;
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  return slot->imp;
}

std::string method_getTypeEncoding(const Method& m) {
  const auto& slot = MethodAccess::slot(m);
  // Read without the lock, unlike the implementation: none of these functions changes a slot's
  // types once it is made.
  return slot ? slot->types : std::string();
}

std::shared_ptr<const Class> class_getSuperclass(const std::shared_ptr<const Class>& cls) {
  if (!cls) return nullptr;
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  const Class* super = internal::superclassLocked(state, *cls);
  // Turns the raw pointer into an owning one before the lock is released.
  return super ? super->shared_from_this() : nullptr;
}

std::string NSStringFromClass(const std::shared_ptr<const Class>& cls) { return cls ? cls->name() : std::string(); }

std::shared_ptr<const Class> object_getClass(const Object& object) { return object.objcClass().shared_from_this(); }

bool isSubclassOf(const std::shared_ptr<const Class>& cls, std::string_view ancestor) {
  if (!cls) return false;
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  const Class* k = cls.get();
  // Starts with the class itself, so a class counts as its own subclass here. The depth limit ends
  // the walk even if superclass names form a circle.
  for (int depth = 0; k && depth < internal::kMaxDepth; ++depth, k = internal::superclassLocked(state, *k)) {
    if (k->name() == ancestor) return true;
  }
  return false;
}

}  // namespace objc
