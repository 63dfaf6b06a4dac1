/*
 * Gives each C++ screen controller a class in the object runtime. Static registrars enter the
 * platform classes in the registry; runtimeClassFor then finds the nearest of them for a
 * controller by its dynamic type and looks up, or makes, a class named after that type beneath it.
 * Appearance messages travel the other way: a method held by the base class finds the controller
 * bound to the receiving object and calls its C++ member.
 */
#include "platform/ui/ViewControllerClass.h"

#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/objc/BoundObject.h"
#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/ViewController.h"

namespace ui {
namespace {

constexpr const char* kResponder = "UIResponder";
constexpr const char* kViewController = "UIViewController";

// Runs an appearance callback of the controller the receiver stands for.
objc::InstanceMethod appearanceMethod(void (ViewController::*callback)(bool), const char* selector) {
  // The closure keeps the selector as a bare pointer, so the text must live as long as the class
  // does; the selector constants passed below do. A missing argument, or one that is no boolean,
  // counts as false.
  return [callback, selector](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
    ViewController* controller = objc::boundObject<ViewController>(self);
    if (!controller) {
      foundation::logLine(std::string("objc: ") + selector + " of " + kViewController + " sent to " +
                          self.objcClass().name() + ", which stands for no screen");
      return {};
    }
    (controller->*callback)(!arguments.empty() && arguments[0].boolean().value_or(false));
    return {};
  };
}

// Definitions in one source file are initialised from top to bottom, so each superclass here is
// registered before the classes that name it. Keep that order when adding one.
const objc::ClassRegistrar kResponderClass{objc::Class(kResponder)};
const objc::ClassRegistrar kViewControllerClass(
    objc::Class(kViewController)
        .superclass(kResponder)
        .instanceMethod(kViewDidAppearSelector, "v@:B",
                        appearanceMethod(&ViewController::viewDidAppear, kViewDidAppearSelector))
        .instanceMethod(kViewDidDisappearSelector, "v@:B",
                        appearanceMethod(&ViewController::viewDidDisappear, kViewDidDisappearSelector)));
const objc::ClassRegistrar kNavigationControllerClass(objc::Class("UINavigationController").superclass(kViewController));
const objc::ClassRegistrar kTabBarControllerClass(objc::Class("UITabBarController").superclass(kViewController));
const objc::ClassRegistrar kAlertControllerClass(objc::Class("UIAlertController").superclass(kViewController));

// The platform class the controller's type is or derives from, and whether it is that class itself.
std::pair<const char*, bool> platformClassOf(const ViewController& controller) {
  // On a reference to a polymorphic object typeid gives the dynamic type, so the comparisons below
  // hold for the exact class only, while dynamic_cast also accepts subclasses. A class derived
  // from NavigationController yields {"UINavigationController", false}.
  const std::type_info& type = typeid(controller);
  if (dynamic_cast<const NavigationController*>(&controller)) {
    return {"UINavigationController", type == typeid(NavigationController)};
  }
  if (dynamic_cast<const TabBarController*>(&controller)) {
    return {"UITabBarController", type == typeid(TabBarController)};
  }
  if (dynamic_cast<const AlertController*>(&controller)) return {"UIAlertController", type == typeid(AlertController)};
  return {kViewController, type == typeid(ViewController)};
}

}  // namespace

std::shared_ptr<const objc::Class> runtimeClassFor(const ViewController& controller) {
  const auto [platformName, isPlatformClass] = platformClassOf(controller);
  std::shared_ptr<const objc::Class> platformClass = objc::lookUpClass(platformName);
  if (isPlatformClass) return platformClass;
  const std::string name = typeNameOf(typeid(controller));
  // The lookup comes first so that later controllers of the same type share the class made for the
  // first one.
  std::shared_ptr<const objc::Class> own = objc::lookUpClass(name);
  if (!own) own = objc::registerClass(objc::Class(name).superclass(platformName));
  if (!own) own = objc::lookUpClass(name);  // made meanwhile on another thread
  if (own && objc::isSubclassOf(own, platformName)) return own;
  foundation::logLine("objc: the class " + name + " is not a " + platformName + "; its screens use " + platformName);
  return platformClass;
}

}  // namespace ui
