/*
 * Reports screens as they appear and disappear by exchanging two `UIViewController` callbacks with
 * its own. `setupHook` installs the exchange; from then on each callback enters a hook, which
 * turns the screen's class name into page events for the engine and then runs the original
 * callback. Class names with an excluded prefix produce no events, but their original callback
 * still runs.
 */
#include "OLAnalytics/Components/OLAOCTools.h"

#include <array>
#include <cstdint>

#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"

namespace olanalytics {
namespace {

constexpr const char* kViewController = "UIViewController";
// Objective-C type encoding of both callbacks: no return value, then the object, the selector and
// a Boolean.
constexpr const char* kAppearanceTypes = "v@:B";

// Tested in this order; "UIView" also covers every name that begins with "UIViewController".
constexpr std::array<std::string_view, 9> kExcludedPrefixes = {
    "UIView",  "UIApplication", "UIInput", "UIAlert", "_UIModalItem", "UITabBarController", "UINavigationController",
    "_UIAlertShimPresentingViewController", "OLPADViewController"};

// A missing argument, or one that is not a Boolean, counts as not animated.
bool animatedOf(const objc::Arguments& arguments) {
  return !arguments.empty() && arguments[0].boolean().value_or(false);
}

// Screens outlive a library in tests and tools: without one there is nobody to tell.
void sendPageEvent(std::int32_t type, const std::string& name) {
  if (!olcommon::LibraryContext::currentIfAny()) return;
  olcommon::OLWorkDispatch::sendEvent(name, type, MetrovaInternal::sharedInstance());
}

bool autoPageEnabled() {
  // The test for a library comes first, so the application object is not asked for when there is
  // none.
  return olcommon::LibraryContext::currentIfAny() && MetrovaApp::sharedInstance().autoPageEnabled();
}

// Uses the runtime class of the screen, so a subclass is reported under its own name. Nothing
// means the name is excluded.
std::optional<std::string> screenName(objc::Object& self) {
  return OLAOCTools::blackPrefix(objc::NSStringFromClass(objc::object_getClass(self)));
}

// After the exchange the screen's own callback answers the replacement's selector.
void callOriginal(objc::Object& self, const char* replacement, bool animated) {
  if (self.respondsToSelector(replacement)) self.perform(replacement, {objc::Value(animated)});
}

// Registered during static initialisation, so that `swizzleSelector` can look the class up by name
// later.
const objc::ClassRegistrar kToolsClass(
    objc::Class(OLAOCTools::kClassName)
        .instanceMethod(OLAOCTools::kHookDidAppear, kAppearanceTypes,
                        [](objc::Object& self, const objc::Arguments& arguments) {
                          OLAOCTools::hook_viewDidAppear(self, animatedOf(arguments));
                          return objc::Value();
                        })
        .instanceMethod(OLAOCTools::kHookDidDisappear, kAppearanceTypes,
                        [](objc::Object& self, const objc::Arguments& arguments) {
                          OLAOCTools::hook_viewDidDisappear(self, animatedOf(arguments));
                          return objc::Value();
                        }));

}  // namespace

void OLAOCTools::setupHook() {
  swizzleSelector("viewDidAppear:", kHookDidAppear);
  swizzleSelector("viewDidDisappear:", kHookDidDisappear);
}

void OLAOCTools::swizzleSelector(std::string_view original, std::string_view replacement) {
  const std::shared_ptr<const objc::Class> viewController = objc::lookUpClass(kViewController);
  const objc::Method originalMethod = objc::class_getInstanceMethod(viewController, original);
  const objc::Method replacementMethod = objc::class_getInstanceMethod(objc::lookUpClass(kClassName), replacement);
  // Adding the method fails when the class already has it, so a second `setupHook` stops here
  // instead of exchanging the callbacks back.
  if (!objc::class_addMethod(viewController, replacement, objc::method_getImplementation(replacementMethod),
                             objc::method_getTypeEncoding(replacementMethod))) {
    return;
  }
  // Looks the replacement up again on `UIViewController`, because the exchange must be between two
  // methods of that class. Exchanging with the tools class's own method would leave the original
  // where a screen cannot find it.
  objc::method_exchangeImplementations(originalMethod, objc::class_getInstanceMethod(viewController, replacement));
}

// Matches the start of the name, case included: "UIViewController" is excluded by "UIView", while
// "HomeViewController" comes back unchanged.
std::optional<std::string> OLAOCTools::blackPrefix(const std::string& className) {
  for (std::string_view prefix : kExcludedPrefixes) {
    if (className.starts_with(prefix)) return std::nullopt;
  }
  return className;
}

void OLAOCTools::hook_viewDidAppear(objc::Object& self, bool animated) {
  const std::optional<std::string> name = screenName(self);
  // The page action is sent whether or not automatic pages are on; the page begin below depends on
  // that setting.
  if (name && !name->empty()) sendPageEvent(kTypePageActionLog, *name);
  if (name && autoPageEnabled()) sendPageEvent(kTypeAutoPageBegin, *name);
  callOriginal(self, kHookDidAppear, animated);
}

void OLAOCTools::hook_viewDidDisappear(objc::Object& self, bool animated) {
  if (autoPageEnabled()) {
    if (const std::optional<std::string> name = screenName(self)) sendPageEvent(kTypeAutoPageEnd, *name);
  }
  // Outside the condition, so the screen's own callback runs even when nothing is reported.
  callOriginal(self, kHookDidDisappear, animated);
}

}  // namespace olanalytics
