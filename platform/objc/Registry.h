#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/objc/Class.h"

namespace objc {

// The process-wide registry of classes by name, in place of the platform's object runtime. Code
// finds an optional class by name and calls it; a class that is missing answers nothing.
//
//   objc::Value id = objc::performClassMethod("Halvex", "halvexid");  // nil without Halvex
//
// Classes are added by registrars. A registrar at namespace scope adds its class during static
// initialisation (nothing may look a class up then: class-load hooks, LoadHook.h, run later).
// Code that only registers classes must be linked whole: it is, in the platform's shared library;
// in a static library link it with $<LINK_LIBRARY:WHOLE_ARCHIVE,...> or build it as an object
// library, or the linker drops it.
//
// A name is registered once: a second class under a name that is taken is refused with a log
// line, and the first stays. Only a test's stand-in (ClassRegistrar::replacing) or hiding takes
// a name over, for its scope.

// The class of that name, or nullptr when none is registered, it is hidden, or it belongs to a
// system framework that has not been loaded. Any thread.
std::shared_ptr<const Class> lookUpClass(std::string_view name);

// Calls a class method by name; nil when the class is missing, and a log line too when it has no
// such method. What the method throws reaches the caller.
Value performClassMethod(std::string_view className, std::string_view selector, const Arguments& arguments = {});

// Registers a class for the rest of the process, as code that makes classes at run time does.
// The registered class, or nullptr (with a log line) when the name is taken. Any thread.
std::shared_ptr<const Class> registerClass(Class objcClass);

// Adds a class under its name for the registrar's lifetime. A name that is taken is refused with
// a log line (registered() says which), as registerClass does.
class ClassRegistrar {
 public:
  explicit ClassRegistrar(Class objcClass);
  // A test's stand-in: takes the name over for the registrar's lifetime, whether a class is
  // registered under it or not. While stand-ins and hidings of one name overlap, the latest one
  // alive decides; the previous state returns when they go.
  static ClassRegistrar replacing(Class objcClass);
  // Hides the class of that name for the registrar's lifetime, as a stand-in would.
  static ClassRegistrar hiding(std::string name);
  ~ClassRegistrar();
  ClassRegistrar(const ClassRegistrar&) = delete;
  ClassRegistrar& operator=(const ClassRegistrar&) = delete;

  bool registered() const { return registered_; }

 private:
  ClassRegistrar(std::shared_ptr<const Class> objcClass, bool takeOver);
  explicit ClassRegistrar(std::string name);  // hides the name

  const std::string name_;
  bool registered_ = false;
};

}  // namespace objc
