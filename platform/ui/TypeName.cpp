/*
 * Gives a type's name without its enclosing scopes, using the raw name when demangling fails.
 */
#include "platform/ui/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ui {

std::string typeNameOf(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so it has to be released with free.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                  std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  size_t end = name.find('<');
  // Looking no further than the first '<' leaves template arguments whole: "ui::Box<ui::Label>"
  // gives "Box<ui::Label>".
  size_t cut = name.rfind("::", end);
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace ui
