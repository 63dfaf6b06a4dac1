#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace objc {
class Class;
}

namespace notivo {

// The push library's view of the app delegate's remote-notification callbacks, and the system
// registration as each system version wants it.
//
// On its first use it exchanges three methods of the delegate's runtime class for its own
// ("ol_" and the callback's selector): the token goes to Notivo::registerDeviceToken, a
// registration failure is logged, and, from iOS 10, a payload is reported as received and checked
// for a recall ("aps"."recall", the identifier of a delivered notification to withdraw). Each then
// runs the delegate's own method, or "empty" for a class that has none. A payload's completion
// handler completes once: the delegate's method gets one that ignores calls after the first.
//
// The exchange uses the object runtime's calls alone (platform/objc/Runtime.h). A class already
// exchanged in this process is left as it is. Main thread.
class OLPushManager {
 public:
  // Made, and the exchange done, once.
  static OLPushManager& sharedInstance();
  // Registers with the system: from iOS 10 for remote notifications; iOS 8 and 9 also with the
  // kinds and categories; iOS 7 with its kinds.
  static void initWithCategories(const std::set<std::string>& categories, unsigned typesForIos7, unsigned typesForIos8);
  // Forgets the device token when the user has switched every notification kind off.
  static void clearTokenDataIfPushNotEnabled();

  void swizzle();
  // Gives `cls` the replacement `swizzled` for `original`: walks up from `cls` (never into
  // "UIResponder" or the root) adding the replacement, until a class that implements `original`
  // itself keeps its implementation under `swizzled`; when none does, `swizzled` runs "empty".
  void swizzleMethodForClass(const std::shared_ptr<const objc::Class>& cls, std::string_view original,
                             std::string_view swizzled);

 private:
  void registerWithCategories(const std::set<std::string>& categories, unsigned typesForIos7, unsigned typesForIos8);
};

}  // namespace notivo
