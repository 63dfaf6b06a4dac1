#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/objc/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegateClass.h"

namespace notivo::testing {

// An app delegate that notes each of its own remote-notification callbacks; the payload callback
// then does what the platform's default does (the plain variant, then "no data").
class NotingDelegate : public ui::ApplicationDelegate {
 public:
  NotingDelegate(std::string runtimeClass, std::shared_ptr<std::vector<std::string>> notes)
      : ui::ApplicationDelegate(std::move(runtimeClass)), notes_(std::move(notes)) {}

  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::vector<uint8_t>& token) override {
    notes_->push_back("app token " + std::to_string(token.size()));
  }
  void didFailToRegisterForRemoteNotificationsWithError(ui::Application&, const std::string& error) override {
    notes_->push_back("app failure " + error);
  }
  void didReceiveRemoteNotification(ui::Application& application, const nlohmann::json& userInfo,
                                    const std::function<void(ui::BackgroundFetchResult)>& completion) override {
    notes_->push_back("app payload");
    ui::ApplicationDelegate::didReceiveRemoteNotification(application, userInfo, completion);
  }

 private:
  const std::shared_ptr<std::vector<std::string>> notes_;
};

// The delegate classes a push exchange meets, registered for a test's scope: one that implements
// the callbacks itself, one that inherits them, one under "UIResponder" that implements none, and
// one right under the root, outside "UIResponder", that implements none.
struct DelegateClasses {
  static std::vector<std::string_view> callbacks() {
    return {ui::kDidRegisterForRemoteNotificationsSelector, ui::kDidFailToRegisterForRemoteNotificationsSelector,
            ui::kDidReceiveRemoteNotificationWithCompletionSelector};
  }
  const objc::ClassRegistrar own = objc::ClassRegistrar::replacing(ui::applicationDelegateClass("PushOwnDelegate", callbacks()));
  const objc::ClassRegistrar base = objc::ClassRegistrar::replacing(ui::applicationDelegateClass("PushBaseDelegate", callbacks()));
  const objc::ClassRegistrar inheriting =
      objc::ClassRegistrar::replacing(objc::Class("PushInheritingDelegate").superclass("PushBaseDelegate"));
  const objc::ClassRegistrar bare = objc::ClassRegistrar::replacing(ui::applicationDelegateClass("PushBareDelegate", {}));
  const objc::ClassRegistrar rootBare = objc::ClassRegistrar::replacing(objc::Class("PushRootDelegate"));
};

}  // namespace notivo::testing
