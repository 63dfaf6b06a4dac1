#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/objc/Value.h"

namespace objc {

class Class;

// An instance of a class made by name. Classes whose instances keep state make them from a
// subclass (see Class::instances) and reach it in their instance methods by static_cast.
class Object {
 public:
  explicit Object(std::shared_ptr<const Class> objcClass) : class_(std::move(objcClass)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const Class& objcClass() const { return *class_; }
  bool respondsToSelector(std::string_view selector) const;
  // Calls the instance method; nil when the class has none of that name. What the method throws
  // reaches the caller.
  Value perform(std::string_view selector, const Arguments& arguments = {});

 private:
  const std::shared_ptr<const Class> class_;
};

using ClassMethod = std::function<Value(const Arguments&)>;
using InstanceMethod = std::function<Value(Object& self, const Arguments&)>;
using InstanceFactory = std::function<std::shared_ptr<Object>(std::shared_ptr<const Class>)>;

// A class with its class methods and its instances' methods, each under its selector's name
// ("startWithAppkey:", "getVersion"). Built with the chained adders, then registered by name
// (Registry.h); once registered it does not change, so calls need no lock.
//
//   objc::Class("Halvex").classMethod("halvexid", [](const objc::Arguments&) -> objc::Value {
//     return stableId();
//   });
class Class : public std::enable_shared_from_this<Class> {
 public:
  explicit Class(std::string name) : name_(std::move(name)) {}

  Class& classMethod(std::string selector, ClassMethod method);
  Class& instanceMethod(std::string selector, InstanceMethod method);
  // How instances are made; by default a plain Object.
  Class& instances(InstanceFactory factory);
  // The class is found by name only once code has loaded this system framework (SystemFramework.h).
  Class& inFramework(std::string framework);

  const std::string& name() const { return name_; }
  const std::string& framework() const { return framework_; }
  bool respondsToSelector(std::string_view selector) const;
  bool instancesRespondToSelector(std::string_view selector) const;
  // Calls the class method; nil when there is none of that name. What it throws reaches the caller.
  Value perform(std::string_view selector, const Arguments& arguments = {}) const;
  // A new instance ("alloc" and "init"). Only for a class held by a shared_ptr.
  std::shared_ptr<Object> makeInstance() const;

 private:
  friend class Object;

  std::string name_;
  std::string framework_;
  std::map<std::string, ClassMethod, std::less<>> classMethods_;
  std::map<std::string, InstanceMethod, std::less<>> instanceMethods_;
  InstanceFactory factory_;
};

}  // namespace objc
