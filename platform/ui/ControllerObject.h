#pragma once

#include <memory>

#include "platform/objc/Class.h"

namespace ui {

class ViewController;

// An instance of a controller class made by name: the runtime object and the controller it
// stands for. A class under "UIViewController" whose instances are controllers makes them with
//
//   objc::Class("WebPageController").superclass("UIViewController").instances([](auto objcClass) {
//     return std::make_shared<ui::ControllerObject>(objcClass, std::make_shared<WebPageController>());
//   });
class ControllerObject : public objc::Object {
 public:
  ControllerObject(std::shared_ptr<const objc::Class> objcClass, std::shared_ptr<ViewController> controller)
      : Object(std::move(objcClass)), controller_(std::move(controller)) {}

  const std::shared_ptr<ViewController>& controller() const { return controller_; }

 private:
  const std::shared_ptr<ViewController> controller_;
};

// The controller an instance made by name stands for; nullptr when it is no controller.
inline std::shared_ptr<ViewController> controllerOf(objc::Object& object) {
  auto* made = dynamic_cast<ControllerObject*>(&object);
  return made ? made->controller() : nullptr;
}

}  // namespace ui
