#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/objc/Selector.h"
#include "platform/objc/Value.h"

namespace objc {

class Class;
namespace internal {
struct ClassTables;
struct MethodSlot;
}  // namespace internal

// An instance of a class made by name. Classes whose instances keep state make them from a
// subclass (see Class::instances) and reach it in their instance methods by dynamic_cast.
class Object {
 public:
  explicit Object(std::shared_ptr<const Class> objcClass) : class_(std::move(objcClass)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const Class& objcClass() const { return *class_; }
  // Whether its class or a superclass has an instance method of that name.
  bool respondsToSelector(const Selector& selector) const;
  // Calls the instance method of that name, its class's own or the nearest superclass's. A
  // selector nothing answers, or arguments the method's type encoding does not take, give a log
  // line and nil. What the method throws reaches the caller. Any thread: a call under way
  // finishes with the implementation it found, whatever the runtime's calls change meanwhile.
  Value perform(const Selector& selector, const Arguments& arguments = {});

 private:
  const std::shared_ptr<const Class> class_;
};

using ClassMethod = std::function<Value(const Arguments&)>;
using InstanceMethod = std::function<Value(Object& self, const Arguments&)>;
// An instance method's implementation. Held shared: a call keeps the one it started with alive.
using IMP = std::shared_ptr<const InstanceMethod>;
using InstanceFactory = std::function<std::shared_ptr<Object>(std::shared_ptr<const Class>)>;

// A class with its superclass, its class methods and its instances' methods, each under its
// selector's name ("startWithAppkey:", "viewDidAppear:"). Built with the chained adders, then
// registered by name (Registry.h). A registered class keeps its name, superclass and class
// methods; its instance methods change only through the runtime's calls (Runtime.h), under the
// registry's lock.
//
//   objc::Class("Halvex").classMethod("halvexid", [](const objc::Arguments&) -> objc::Value {
//     return stableId();
//   });
//   objc::Class("AppDelegate").superclass("UIResponder").instanceMethod("application:didRegister...:",
//       "v@:@@", [](objc::Object& self, const objc::Arguments& arguments) -> objc::Value { ... });
class Class : public std::enable_shared_from_this<Class> {
 public:
  explicit Class(std::string name);
  // A copy with the methods the other class has now.
  Class(const Class& other);
  Class& operator=(const Class&) = delete;
  Class(Class&&) noexcept;
  ~Class();

  // The superclass, by name: the class registered under it when a lookup walks up. By default
  // "NSObject", the root, which has none. A superclass that is not registered ends the walk.
  Class& superclass(std::string name);
  Class& classMethod(std::string selector, ClassMethod method);
  // An instance method with its type encoding (TypeEncoding.h); without one, the method takes
  // one value of any kind per colon of the selector. An encoding that does not parse is a
  // programming error: std::invalid_argument.
  Class& instanceMethod(std::string selector, InstanceMethod method);
  Class& instanceMethod(std::string selector, std::string_view types, InstanceMethod method);
  // How instances are made; by default as the nearest superclass makes them, else a plain Object.
  Class& instances(InstanceFactory factory);
  // The class is found by name only once code has loaded this system framework (SystemFramework.h).
  Class& inFramework(std::string framework);

  const std::string& name() const { return name_; }
  // Empty for the root.
  const std::string& superclassName() const { return superclassName_; }
  const std::string& framework() const { return framework_; }
  // Class methods, own or inherited.
  bool respondsToSelector(std::string_view selector) const;
  // Instance methods, own or inherited.
  bool instancesRespondToSelector(const Selector& selector) const;
  // Calls the class method, own or inherited; a selector nothing answers gives a log line and nil.
  // What the method throws reaches the caller.
  Value perform(std::string_view selector, const Arguments& arguments = {}) const;
  // A new instance ("alloc" and "init"). Only for a class held by a shared_ptr.
  std::shared_ptr<Object> makeInstance() const;

 private:
  friend struct internal::ClassTables;

  std::uint64_t serial_;  // never shared by two classes of one process
  std::string name_;
  std::string superclassName_;
  std::string framework_;
  std::map<std::string, std::shared_ptr<const ClassMethod>, std::less<>> classMethods_;
  InstanceFactory factory_;
  // Changed by the runtime's calls once registered; guarded by the registry's lock.
  mutable std::map<std::string, std::shared_ptr<internal::MethodSlot>, std::less<>> instanceMethods_;
};

}  // namespace objc
