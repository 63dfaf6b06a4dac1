#pragma once

#include <memory>

#include "platform/objc/Class.h"

namespace ui {

class ViewController;

inline constexpr const char* kViewDidAppearSelector = "viewDidAppear:";
inline constexpr const char* kViewDidDisappearSelector = "viewDidDisappear:";

// A controller's class in the object runtime. ui::ViewController, ui::NavigationController,
// ui::TabBarController and ui::AlertController themselves are the platform's classes
// "UIViewController", "UINavigationController", "UITabBarController" and "UIAlertController";
// a subclass has the class named after its C++ type (typeNameOf, "BVHomeViewController"), made
// on first use as a subclass of the nearest of those. A class of that name that does not descend
// from it (another class took the name) is not used: the controller then gets the platform class,
// with a log line.
//
// "UIViewController" answers viewDidAppear: and viewDidDisappear: ("v@:B") by calling the
// controller's C++ member, so an exchange made on it is seen by every screen.
std::shared_ptr<const objc::Class> runtimeClassFor(const ViewController& controller);

}  // namespace ui
