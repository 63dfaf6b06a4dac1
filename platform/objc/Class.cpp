/*
 * Builds classes and dispatches calls to their methods by selector. The chained adders fill a
 * class's tables; a call then looks its selector up through the runtime state, walking up the
 * superclasses, and runs what it found. Calls and instance creation hold shared pointers or copies
 * of what they run, so a later change to the tables cannot pull it away. Failed lookups are logged
 * and answer nil instead of throwing.
 */
#include "platform/objc/Class.h"

#include <atomic>
#include <stdexcept>

#include "platform/foundation/Log.h"
#include "platform/objc/TypeEncoding.h"
#include "platform/objc/internal/RuntimeState.h"

namespace objc {
namespace {

constexpr std::string_view kRootClassName = "NSObject";

std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> serials{1};
  // Relaxed order is enough: the serials only have to differ, and they order no other memory.
  return serials.fetch_add(1, std::memory_order_relaxed);
}

void logUnanswered(const Class& objcClass, std::string_view selector, std::string_view kind) {
  foundation::logLine("objc: " + objcClass.name() + " has no " + std::string(kind) + " method " +
                      std::string(selector) + "; the call answers nil");
}

}  // namespace

bool Object::respondsToSelector(const Selector& selector) const { return class_->instancesRespondToSelector(selector); }

Value Object::perform(const Selector& selector, const Arguments& arguments) {
  const internal::FoundMethod found = internal::findInstanceMethod(*class_, selector);
  if (!found.imp) {
    logUnanswered(*class_, selector.name(), "instance");
    return {};
  }
  // Checked before the call, so the implementation runs only with arguments that fit its encoding.
  if (!TypeEncoding::fits(found.slot->argumentCodes, arguments)) {
    foundation::logLine("objc: " + class_->name() + " " + selector.name() + " " +
                        TypeEncoding::mismatch(found.slot->argumentCodes, arguments).value_or("") +
                        "; the call answers nil");
    return {};
  }
  return (*found.imp)(*this, arguments);
}

Class::Class(std::string name) : serial_(nextSerial()), name_(std::move(name)) {
  // The root is left without a superclass; naming itself would make the walk upwards circle.
  if (name_ != kRootClassName) superclassName_ = kRootClassName;
}

Class::Class(const Class& other)
    : std::enable_shared_from_this<Class>(other),
      serial_(nextSerial()),
      name_(other.name_),
      superclassName_(other.superclassName_),
      framework_(other.framework_),
      classMethods_(other.classMethods_),
      factory_(other.factory_) {
  // The runtime's calls may change the other class's instance methods meanwhile, hence the lock.
  // Each slot is copied, not shared, so that exchanging an implementation in one class leaves the
  // other alone. Class methods are immutable and can be shared.
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  for (const auto& [selector, slot] : other.instanceMethods_) {
    instanceMethods_.emplace(selector, std::make_shared<internal::MethodSlot>(*slot));
  }
}

// The moved-to class gets a serial of its own and takes over the slots themselves, without
// copying. No lock is taken, so no other thread may be using the source.
Class::Class(Class&& other) noexcept
    : std::enable_shared_from_this<Class>(other),
      serial_(nextSerial()),
      name_(std::move(other.name_)),
      superclassName_(std::move(other.superclassName_)),
      framework_(std::move(other.framework_)),
      classMethods_(std::move(other.classMethods_)),
      factory_(std::move(other.factory_)),
      instanceMethods_(std::move(other.instanceMethods_)) {}

Class::~Class() = default;

Class& Class::superclass(std::string name) {
  superclassName_ = std::move(name);
  return *this;
}

Class& Class::classMethod(std::string selector, ClassMethod method) {
  classMethods_[std::move(selector)] = std::make_shared<const ClassMethod>(std::move(method));
  return *this;
}

Class& Class::instanceMethod(std::string selector, InstanceMethod method) {
  const TypeEncoding types = TypeEncoding::forSelector(selector);
  return instanceMethod(std::move(selector), types.text(), std::move(method));
}

Class& Class::instanceMethod(std::string selector, std::string_view types, InstanceMethod method) {
  if (!method) throw std::invalid_argument("no implementation for " + selector);
  std::optional<TypeEncoding> encoding = TypeEncoding::parse(types);
  if (!encoding) throw std::invalid_argument("type encoding \"" + std::string(types) + "\" of " + selector);
  // The slot stores the parsed encoding's argument codes, so perform() can check arguments without
  // parsing again. The selector is copied here because the next statement moves it into the map
  // key.
  auto slot = std::make_shared<internal::MethodSlot>(selector, encoding->text(), encoding->argumentCodes(),
                                                     std::make_shared<const InstanceMethod>(std::move(method)));
  instanceMethods_[std::move(selector)] = std::move(slot);
  return *this;
}

Class& Class::instances(InstanceFactory factory) {
  factory_ = std::move(factory);
  return *this;
}

Class& Class::inFramework(std::string framework) {
  framework_ = std::move(framework);
  return *this;
}

bool Class::respondsToSelector(std::string_view selector) const {
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  return internal::findClassMethodLocked(state, *this, selector) != nullptr;
}

bool Class::instancesRespondToSelector(const Selector& selector) const {
  return internal::findInstanceMethod(*this, selector).slot != nullptr;
}

Value Class::perform(std::string_view selector, const Arguments& arguments) const {
  std::shared_ptr<const ClassMethod> method;
  {
    internal::RuntimeState& state = internal::runtimeState();
    std::lock_guard lock(state.mutex);
    // Only the lookup happens under the lock. The method runs after its release, since it may
    // itself send calls that take the lock; the shared pointer keeps it alive until it returns.
    method = internal::findClassMethodLocked(state, *this, selector);
  }
  if (!method) {
    logUnanswered(*this, selector, "class");
    return {};
  }
  return (*method)(arguments);
}

std::shared_ptr<Object> Class::makeInstance() const {
  // Throws std::bad_weak_ptr when no shared_ptr holds this class.
  std::shared_ptr<const Class> self = shared_from_this();
  InstanceFactory factory;
  {
    internal::RuntimeState& state = internal::runtimeState();
    std::lock_guard lock(state.mutex);
    const Class* k = this;
    // The nearest factory wins, and the depth limit ends the walk even if superclass names form a
    // loop. If B has no factory but its superclass A does, A's factory is called with B, so the
    // instance still belongs to B.
    for (int depth = 0; k && depth < internal::kMaxDepth && !factory; ++depth, k = internal::superclassLocked(state, *k)) {
      factory = k->factory_;
    }
  }
  if (factory) return factory(std::move(self));
  return std::make_shared<Object>(std::move(self));
}

}  // namespace objc
