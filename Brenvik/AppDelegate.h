#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace brenvik {

// The application's delegate: the launch sets up the rule lists and the root tabs; the device
// token goes to the push library, and remote notifications show their payload as an alert. Its
// class in the object runtime is "AppDelegate", under "UIResponder", with the token and both
// receive callbacks, so the application sends those through the runtime.
class AppDelegate : public ui::ApplicationDelegate {
 public:
  AppDelegate();

  bool didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) override;
  // Hands the token to the push library, by class name ("Notivo" "registerDeviceToken:").
  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application,
                                                        const std::vector<uint8_t>& deviceToken) override;
  void didReceiveRemoteNotification(ui::Application& application, const nlohmann::json& userInfo) override;

  std::shared_ptr<ui::Window> window() const override { return window_; }

 private:
  std::shared_ptr<ui::Window> window_;
};

}  // namespace brenvik
