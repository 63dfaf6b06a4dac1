/*
 * Wraps a UUID string in an object of a class named NSUUID, whose one method returns the string.
 */
#include "platform/objc/UUIDObject.h"

#include "platform/foundation/UUID.h"

namespace objc {
namespace {

class UUIDObject final : public Object {
 public:
  using Object::Object;
  // A plain makeInstance() gets a fresh UUID; makeUUIDObject overwrites it afterwards.
  std::string text = foundation::makeUUIDString();
};

const std::shared_ptr<const Class>& uuidClass() {
  static const std::shared_ptr<const Class> kClass = std::make_shared<const Class>(
      Class("NSUUID")
          .instances([](std::shared_ptr<const Class> c) { return std::make_shared<UUIDObject>(std::move(c)); })
          .instanceMethod("UUIDString",
                          [](Object& self, const Arguments&) -> Value { return static_cast<UUIDObject&>(self).text; }));
  return kClass;
}

}  // namespace

std::shared_ptr<Object> makeUUIDObject(std::string uuidString) {
  // The unchecked downcast holds because the class's instances function creates UUIDObject and
  // nothing else.
  auto object = std::static_pointer_cast<UUIDObject>(uuidClass()->makeInstance());
  object->text = std::move(uuidString);
  return object;
}

}  // namespace objc
