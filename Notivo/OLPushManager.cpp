/*
 * Puts the push library's methods in place of the app delegate's remote-notification callbacks,
 * then registers with the system through the calls its version offers. sharedInstance() attempts
 * the exchange while it makes the instance, and initWithCategories() goes through it, so this
 * comes before a registration can bring a token or a failure. swizzle() picks the delegate's class
 * and the callbacks, and swizzleMethodForClass() edits the class hierarchy. The replacements come
 * from the runtime class "OLPushManager" and reach the delegate's own code through the "ol_"
 * selector set up here.
 */
#include "Notivo/OLPushManager.h"

#include "Notivo/OLPInstallation.h"
#include "Notivo/internal/PushLayer.h"
#include "Notivo/internal/PushLog.h"
#include "Notivo/internal/SystemVersion.h"
#include "platform/UserNotifications/UNUserNotificationCenter.h"
#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegateClass.h"

namespace notivo {
namespace {

// This name and "empty" below must match what the registrar in OLPushManagerClass.cpp registers,
// since both are looked up at run time.
constexpr const char* kManagerClass = "OLPushManager";
constexpr const char* kEmptySelector = "empty";
// originalOf() in OLPushManagerClass.cpp spells the same prefix by itself: the two must change
// together, or the replacements would perform a selector that the delegate's class was not given.
constexpr const char* kReplacementPrefix = "ol_";

std::string replacementFor(std::string_view selector) { return kReplacementPrefix + std::string(selector); }

void clearTokenData() { OLPInstallation::currentInstallation().clearDeviceTokenData(); }

}  // namespace

OLPushManager& OLPushManager::sharedInstance() {
  internal::PushLayer& layer = internal::pushLayer();
  return internal::madeOnce(layer.pushManagerOnce, layer.pushManager, [] {
    auto manager = std::make_shared<OLPushManager>();
    manager->swizzle();
    return manager;
  });
}

void OLPushManager::initWithCategories(const std::set<std::string>& categories, unsigned typesForIos7,
                                       unsigned typesForIos8) {
  sharedInstance().registerWithCategories(categories, typesForIos7, typesForIos8);
}

void OLPushManager::registerWithCategories(const std::set<std::string>& categories, unsigned typesForIos7,
                                           unsigned typesForIos8) {
  ui::Application& application = ui::Application::shared();
  const int version = internal::osVersion();
  if (version >= 10) {
    // From iOS 10 neither the types nor the categories are used here.
    application.registerForRemoteNotifications();
  } else if (version >= 8) {
    application.registerForRemoteNotifications();
    application.registerUserNotificationSettings(ui::UIUserNotificationSettings::settingsForTypes(typesForIos8, categories));
  } else {
    application.registerForRemoteNotificationTypes(typesForIos7);
  }
}

void OLPushManager::clearTokenDataIfPushNotEnabled() {
  const int version = internal::osVersion();
  if (version >= 10) {
    // The settings arrive in a completion handler, so the token may still be there when this
    // method returns. One enabled kind is enough to keep it: alert and badge off with sound on
    // clears nothing.
    usernotifications::UNUserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler(
        [](const usernotifications::UNNotificationSettings& settings) {
          using usernotifications::UNNotificationSetting;
          if (settings.alertSetting != UNNotificationSetting::enabled &&
              settings.badgeSetting != UNNotificationSetting::enabled &&
              settings.soundSetting != UNNotificationSetting::enabled) {
            clearTokenData();
          }
        });
  } else if (version >= 8) {
    if (ui::Application::shared().currentUserNotificationSettings().types == 0) clearTokenData();
  } else if (ui::Application::shared().enabledRemoteNotificationTypes() == 0) {
    clearTokenData();
  }
}

void OLPushManager::swizzle() {
  const std::shared_ptr<ui::ApplicationDelegate>& delegate = ui::Application::shared().delegate();
  std::shared_ptr<objc::Object> object = delegate ? delegate->runtimeObject() : nullptr;
  // Without a runtime class there is nothing to edit, so the delegate's own methods stay in
  // charge.
  if (!object) {
    internal::logPushLine(olcommon::kLogFlagError,
                          "The application delegate has no runtime class: its push callbacks are not exchanged.");
    return;
  }
  const std::shared_ptr<const objc::Class> cls = objc::object_getClass(*object);
  swizzleMethodForClass(cls, ui::kDidRegisterForRemoteNotificationsSelector,
                        replacementFor(ui::kDidRegisterForRemoteNotificationsSelector));
  swizzleMethodForClass(cls, ui::kDidFailToRegisterForRemoteNotificationsSelector,
                        replacementFor(ui::kDidFailToRegisterForRemoteNotificationsSelector));
  // Before iOS 10 the delegate's payload callback keeps its own implementation.
  if (internal::osVersion() >= 10) {
    swizzleMethodForClass(cls, ui::kDidReceiveRemoteNotificationWithCompletionSelector,
                          replacementFor(ui::kDidReceiveRemoteNotificationWithCompletionSelector));
  }
}

void OLPushManager::swizzleMethodForClass(const std::shared_ptr<const objc::Class>& cls, std::string_view original,
                                          std::string_view swizzled) {
  const std::shared_ptr<const objc::Class> manager = objc::lookUpClass(kManagerClass);
  const objc::Method replacement = objc::class_getInstanceMethod(manager, swizzled);
  // A null class, or a replacement the manager's class lacks, leaves the delegate's class
  // untouched.
  if (!cls || !replacement) return;
  // A second exchange would make the replacement its own original.
  if (objc::class_getInstanceMethod(cls, swizzled)) return;
  const objc::IMP implementation = objc::method_getImplementation(replacement);
  const std::string types = objc::method_getTypeEncoding(replacement);
  // Example: when a class inherits the callback from its base, class_addMethod succeeds on the
  // subclass, which has none of its own, and the walk goes on. On the base it refuses, so the
  // base's implementation is saved under `swizzled` and replaced. A call on the subclass then runs
  // the replacement, whose call of `swizzled` finds the saved method by inheritance.
  for (std::shared_ptr<const objc::Class> k = cls;
       k && objc::NSStringFromClass(k) != "UIResponder" && objc::class_getSuperclass(k); k = objc::class_getSuperclass(k)) {
    if (objc::class_addMethod(k, original, implementation, types)) continue;
    const objc::Method own = objc::class_getInstanceMethod(k, original);
    // Save first, replace second: after the replacement, `original` no longer leads to the
    // delegate's code.
    objc::class_addMethod(k, swizzled, objc::method_getImplementation(own), objc::method_getTypeEncoding(own));
    objc::class_replaceMethod(k, original, implementation, types);
    return;
  }
  // No class below "UIResponder" implements it: the call of the original does nothing. "empty"
  // takes the replacement's types, so that the callback's arguments are taken.
  const objc::Method empty = objc::class_getInstanceMethod(manager, kEmptySelector);
  // Setting it on `cls` is enough: the replacement runs with an instance of `cls` as self, so the
  // lookup of `swizzled` starts there.
  objc::class_replaceMethod(cls, swizzled, objc::method_getImplementation(empty), types);
}

}  // namespace notivo
