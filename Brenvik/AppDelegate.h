#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace brenvik {

// The application's delegate: the launch sets up the rule lists and the root tabs; remote
// notifications show their payload as an alert.
class AppDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) override;
  void didReceiveRemoteNotification(ui::Application& application, const nlohmann::json& userInfo) override;

  const std::shared_ptr<ui::Window>& window() const { return window_; }

 private:
  std::shared_ptr<ui::Window> window_;
};

}  // namespace brenvik
