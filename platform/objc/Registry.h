#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/objc/Class.h"

namespace objc {

// The process-wide registry of classes by name, in place of the platform's object runtime. Code
// finds an optional class by name and calls it; a class or method that is missing answers nothing.
//
//   objc::Value id = objc::performClassMethod("Halvex", "halvexid");  // nil without Halvex
//
// Classes are added by registrars. A registrar at namespace scope adds its class during static
// initialisation (nothing may look a class up then: class-load hooks, LoadHook.h, run later).
// Code that only registers classes must be linked whole: it is, in the platform's shared library;
// in a static library link it with $<LINK_LIBRARY:WHOLE_ARCHIVE,...> or build it as an object
// library, or the linker drops it.

// The class of that name, or nullptr when none is registered, it is hidden, or it belongs to a
// system framework that has not been loaded. Any thread.
std::shared_ptr<const Class> lookUpClass(std::string_view name);

// Calls a class method by name; nil when the class or the method is missing. What the method
// throws reaches the caller.
Value performClassMethod(std::string_view className, std::string_view selector, const Arguments& arguments = {});

// Adds a class under its name for the registrar's lifetime, or hides the class of a name. While
// registrars of one name overlap, the latest one alive decides; a test adds a double or hides a
// class this way and the previous state returns when its registrar goes.
class ClassRegistrar {
 public:
  explicit ClassRegistrar(Class objcClass);
  static ClassRegistrar hiding(std::string name);
  ~ClassRegistrar();
  ClassRegistrar(const ClassRegistrar&) = delete;
  ClassRegistrar& operator=(const ClassRegistrar&) = delete;

 private:
  explicit ClassRegistrar(std::string name);  // hides the name
  void add(std::shared_ptr<const Class> objcClass);

  const std::string name_;
};

}  // namespace objc
