#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/objc/Class.h"

namespace objc {
namespace internal {
struct MethodSlot;
}

// The object runtime's calls on registered classes, with the platform's meaning: finding,
// adding, replacing and exchanging instance methods, and walking up the superclasses. A method
// exchange made this way is seen by every call that looks the method up afterwards, on any
// thread; a call already under way finishes with the implementation it found.
//
// Exchanging a method for a replacement that still runs the original, once per class:
//
//   auto vc = objc::lookUpClass("UIViewController");
//   objc::Method replacement = objc::class_getInstanceMethod(objc::lookUpClass("Tools"), "hook_viewDidAppear:");
//   if (objc::class_addMethod(vc, "hook_viewDidAppear:", objc::method_getImplementation(replacement),
//                             objc::method_getTypeEncoding(replacement))) {
//     objc::method_exchangeImplementations(objc::class_getInstanceMethod(vc, "viewDidAppear:"),
//                                          objc::class_getInstanceMethod(vc, "hook_viewDidAppear:"));
//   }
//   // The replacement, running as the screen, calls the original with
//   // self.perform("hook_viewDidAppear:", arguments).
//
// Misuse (a null class or method, a type encoding that does not parse) changes nothing and
// writes a log line. There is no message forwarding, no categories and no instance variables;
// class methods are found by inheritance but never change.

// One instance method of one class: its selector, implementation and type encoding. Empty when a
// lookup found none. It stays valid as long as it is held, even once its class is gone.
class Method {
 public:
  Method() = default;
  explicit operator bool() const { return slot_ != nullptr; }
  // The selector (the platform's method_getName).
  const std::string& name() const;
  friend bool operator==(const Method&, const Method&) = default;

 private:
  friend class MethodAccess;
  explicit Method(std::shared_ptr<internal::MethodSlot> slot) : slot_(std::move(slot)) {}

  std::shared_ptr<internal::MethodSlot> slot_;
};

// An implementation made from a function, for class_addMethod and class_replaceMethod.
IMP imp_implementationWithBlock(InstanceMethod block);

// The class's own instance method of that name or the nearest superclass's; empty when none.
Method class_getInstanceMethod(const std::shared_ptr<const Class>& cls, std::string_view name);
// Gives the class its own method of that name. False, changing nothing, when the class itself
// has one already (an inherited one does not count), or for a null class or implementation or
// types that do not parse.
bool class_addMethod(const std::shared_ptr<const Class>& cls, std::string_view name, IMP imp, std::string_view types);
// Sets the implementation of the class's own method of that name and returns the one it had
// (types are then ignored); without an own method, adds one as class_addMethod does and returns
// nullptr.
IMP class_replaceMethod(const std::shared_ptr<const Class>& cls, std::string_view name, IMP imp,
                        std::string_view types);
// Swaps the implementations of two methods, atomically for every caller. Nothing happens when
// either is empty.
void method_exchangeImplementations(const Method& m1, const Method& m2);
// nullptr for an empty method.
IMP method_getImplementation(const Method& m);
// "" for an empty method.
std::string method_getTypeEncoding(const Method& m);
// The superclass registered under the class's superclass name; nullptr at the root.
std::shared_ptr<const Class> class_getSuperclass(const std::shared_ptr<const Class>& cls);
// The class's name; "" for a null class.
std::string NSStringFromClass(const std::shared_ptr<const Class>& cls);
// The class of an object.
std::shared_ptr<const Class> object_getClass(const Object& object);
// Whether `cls` is `ancestor` or inherits from it (by name, walking up the superclasses).
bool isSubclassOf(const std::shared_ptr<const Class>& cls, std::string_view ancestor);

}  // namespace objc
