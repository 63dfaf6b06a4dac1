/*
 * Keeps a list of registrations under each name in the runtime's shared state, behind its mutex.
 * Permanent and scoped registrations alike end in add(), which appends to the list, and lookups
 * ask registeredLocked() which entry counts. A null owner marks a class registered for good; a
 * registrar passes its own address, and its destructor removes the entry carrying it.
 */
#include "platform/objc/Registry.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/objc/SystemFramework.h"
#include "platform/objc/internal/RuntimeState.h"

namespace objc {
namespace {

// Adds a registration of `name`; a class under a name that is taken is refused unless it takes
// the name over. Whether it was added.
bool add(const std::string& name, const void* owner, std::shared_ptr<const Class> objcClass, bool takeOver) {
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  // A new name gets an empty list here. The refusal below needs a non-empty one, so it leaves no
  // empty list behind.
  std::vector<internal::Registration>& registrations = state.names[name];
  if (!takeOver && !registrations.empty()) {
    foundation::logLine("objc: a class named " + name + " is registered already; the first one stays");
    return false;
  }
  // A hiding passes a null class and has no slots. For a class, the runtime takes a share in each
  // method slot, so a slot can outlast its registration.
  if (objcClass) {
    for (const auto& [selector, slot] : internal::ClassTables::instanceMethods(*objcClass)) state.kept.push_back(slot);
  }
  registrations.push_back({owner, std::move(objcClass)});
  state.changed();
  return true;
}

}  // namespace

std::shared_ptr<const Class> lookUpClass(std::string_view name) {
  std::shared_ptr<const Class> found;
  {
    internal::RuntimeState& state = internal::runtimeState();
    std::lock_guard lock(state.mutex);
    const std::shared_ptr<const Class>* registered = internal::registeredLocked(state, name);
    if (!registered) return nullptr;
    // Copied while the lock is held, so the class stays alive even if its registrar ends right
    // afterwards.
    found = *registered;
  }
  // Asked after the lock is released, so the framework check does not run under the runtime's
  // mutex.
  if (!found->framework().empty() && !isSystemFrameworkLoaded(found->framework())) return nullptr;
  return found;
}

Value performClassMethod(std::string_view className, std::string_view selector, const Arguments& arguments) {
  std::shared_ptr<const Class> objcClass = lookUpClass(className);
  if (!objcClass) return {};
  return objcClass->perform(selector, arguments);
}

std::shared_ptr<const Class> registerClass(Class objcClass) {
  // Copied first, because the next line moves the class away.
  const std::string name = objcClass.name();
  auto registered = std::make_shared<const Class>(std::move(objcClass));
  return add(name, nullptr, registered, false) ? registered : nullptr;
}

ClassRegistrar::ClassRegistrar(Class objcClass) : ClassRegistrar(std::make_shared<const Class>(std::move(objcClass)), false) {}

ClassRegistrar ClassRegistrar::replacing(Class objcClass) {
  // The result is built directly in the caller's variable, so the address recorded as owner is the
  // one the destructor later looks for. Returning a moved or copied registrar would break that
  // match.
  return ClassRegistrar(std::make_shared<const Class>(std::move(objcClass)), true);
}

ClassRegistrar ClassRegistrar::hiding(std::string name) { return ClassRegistrar(std::move(name)); }

ClassRegistrar::ClassRegistrar(std::shared_ptr<const Class> objcClass, bool takeOver) : name_(objcClass->name()) {
  registered_ = add(name_, this, std::move(objcClass), takeOver);
}

ClassRegistrar::ClassRegistrar(std::string name) : name_(std::move(name)) {
  registered_ = add(name_, this, nullptr, true);
}

ClassRegistrar::~ClassRegistrar() {
  if (!registered_) return;
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  auto registrations = state.names.find(name_);
  if (registrations == state.names.end()) return;
  // Matching by owner rather than by position lets registrars of one name end in any order.
  std::erase_if(registrations->second, [this](const internal::Registration& r) { return r.owner == this; });
  if (registrations->second.empty()) state.names.erase(registrations);
  state.changed();
}

}  // namespace objc
