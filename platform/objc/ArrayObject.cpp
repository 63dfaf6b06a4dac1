/*
 * Implements the array object on top of the general class machinery: one shared class holds the
 * methods, and each instance holds its own vector of values. makeArrayObject has the class make an
 * empty instance, then moves the elements in.
 */
#include "platform/objc/ArrayObject.h"

#include <cstdint>

namespace objc {
namespace {

class ArrayObject final : public Object {
 public:
  using Object::Object;
  std::vector<Value> elements;
};

const std::vector<Value>& elementsOf(Object& self) { return static_cast<ArrayObject&>(self).elements; }

const std::shared_ptr<const Class>& arrayClass() {
  // Made on first use and then shared by every array; makeInstance() needs the class to be held by
  // a shared_ptr.
  static const std::shared_ptr<const Class> kClass = std::make_shared<const Class>(
      Class("NSArray")
          .instances([](std::shared_ptr<const Class> c) { return std::make_shared<ArrayObject>(std::move(c)); })
          .instanceMethod("count",
                          [](Object& self, const Arguments&) -> Value {
                            return static_cast<std::int64_t>(elementsOf(self).size());
                          })
          .instanceMethod("firstObject",
                          [](Object& self, const Arguments&) -> Value {
                            const std::vector<Value>& elements = elementsOf(self);
                            return elements.empty() ? Value() : elements.front();
                          })
          .instanceMethod("objectAtIndex:", [](Object& self, const Arguments& arguments) -> Value {
            const std::vector<Value>& elements = elementsOf(self);
            const std::optional<std::int64_t> index = arguments.empty() ? std::nullopt : arguments[0].integer();
            // The sign is tested before the cast to unsigned. With three elements, index 2
            // answers, while 3, -1 and a missing or non-integer argument give nil.
            if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= elements.size()) return {};
            return elements[static_cast<std::size_t>(*index)];
          }));
  return kClass;
}

}  // namespace

std::shared_ptr<Object> makeArrayObject(std::vector<Value> elements) {
  // The cast holds because the class's own factory makes an ArrayObject.
  auto object = std::static_pointer_cast<ArrayObject>(arrayClass()->makeInstance());
  object->elements = std::move(elements);
  return object;
}

}  // namespace objc
