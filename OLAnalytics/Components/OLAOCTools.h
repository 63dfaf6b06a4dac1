#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace objc {
class Object;
}

namespace olanalytics {

// Automatic page tracking: exchanges "viewDidAppear:" and "viewDidDisappear:" of the runtime's
// "UIViewController" for the replacements of the runtime class "OLAOCTools", once per process
// (the exchange is never undone). From then on every screen that appears sends the engine a page
// action log (514) with its runtime class name and, while automatic pages are on, an automatic
// page begin (513); one that disappears sends an automatic page end (263) while they are on. The
// platform's containers and alerts and the push library's in-app screen are excluded by name. The
// screen's own callback runs in every case.
//
// The replacements run with the screen, on the main thread, and only queue dispatcher events.
class OLAOCTools {
 public:
  static constexpr const char* kClassName = "OLAOCTools";
  static constexpr const char* kHookDidAppear = "hook_viewDidAppear:";
  static constexpr const char* kHookDidDisappear = "hook_viewDidDisappear:";

  // Both exchanges; a second call changes nothing.
  static void setupHook();
  // Adds the replacement's implementation to "UIViewController" under its own selector and, only
  // when that add worked, exchanges it with the original: an exchange is never made twice.
  static void swizzleSelector(std::string_view original, std::string_view replacement);
  // The name, or nothing when it begins with one of the excluded prefixes.
  static std::optional<std::string> blackPrefix(const std::string& className);

  // The replacements, as the screen `self`.
  static void hook_viewDidAppear(objc::Object& self, bool animated);
  static void hook_viewDidDisappear(objc::Object& self, bool animated);
};

}  // namespace olanalytics
