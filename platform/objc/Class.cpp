#include "platform/objc/Class.h"

namespace objc {

bool Object::respondsToSelector(std::string_view selector) const {
  return class_->instancesRespondToSelector(selector);
}

Value Object::perform(std::string_view selector, const Arguments& arguments) {
  auto found = class_->instanceMethods_.find(selector);
  if (found == class_->instanceMethods_.end()) return {};
  return found->second(*this, arguments);
}

Class& Class::classMethod(std::string selector, ClassMethod method) {
  classMethods_[std::move(selector)] = std::move(method);
  return *this;
}

Class& Class::instanceMethod(std::string selector, InstanceMethod method) {
  instanceMethods_[std::move(selector)] = std::move(method);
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

bool Class::respondsToSelector(std::string_view selector) const { return classMethods_.contains(selector); }

bool Class::instancesRespondToSelector(std::string_view selector) const {
  return instanceMethods_.contains(selector);
}

Value Class::perform(std::string_view selector, const Arguments& arguments) const {
  auto found = classMethods_.find(selector);
  if (found == classMethods_.end()) return {};
  return found->second(arguments);
}

std::shared_ptr<Object> Class::makeInstance() const {
  std::shared_ptr<const Class> self = shared_from_this();
  if (factory_) return factory_(std::move(self));
  return std::make_shared<Object>(std::move(self));
}

}  // namespace objc
