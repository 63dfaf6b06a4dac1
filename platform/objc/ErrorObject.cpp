/*
 * Wraps a foundation error in an object that answers selectors. makeErrorObject() gets an instance
 * from a class that is built on first use, then moves the error into it; the class's methods read
 * it back through a downcast. Nothing here enters the class in the registry.
 */
#include "platform/objc/ErrorObject.h"

#include <cstdint>

namespace objc {
namespace {

class ErrorObject final : public Object {
 public:
  using Object::Object;
  foundation::Error error;
};

// The cast is unchecked. It holds because these methods belong to a class whose factory makes
// ErrorObject instances.
const foundation::Error& errorOf(Object& self) { return static_cast<ErrorObject&>(self).error; }

const std::shared_ptr<const Class>& errorClass() {
  static const std::shared_ptr<const Class> kClass = std::make_shared<const Class>(
      Class("NSError")
          .instances([](std::shared_ptr<const Class> c) { return std::make_shared<ErrorObject>(std::move(c)); })
          .instanceMethod("domain", [](Object& self, const Arguments&) -> Value { return errorOf(self).domain; })
          .instanceMethod("code",
                          [](Object& self, const Arguments&) -> Value {
                            return static_cast<std::int64_t>(errorOf(self).code);
                          })
          .instanceMethod("localizedDescription", [](Object& self, const Arguments&) -> Value {
            return errorOf(self).localizedDescription;
          }));
  return kClass;
}

}  // namespace

std::shared_ptr<Object> makeErrorObject(foundation::Error error) {
  auto object = std::static_pointer_cast<ErrorObject>(errorClass()->makeInstance());
  // The factory knows only the class, so the error is filled in before the object is handed out.
  object->error = std::move(error);
  return object;
}

}  // namespace objc
