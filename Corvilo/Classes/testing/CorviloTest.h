#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Corvilo/Classes/MCommonAlert.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace corvilo::testing {

// The name of the image a view shows, or "" for none.
inline std::string imageName(const ui::ImageView& view) { return view.image() ? view.image()->name() : ""; }

// A fresh device with the virtual clock, a main bundle of the given Info.json in a temporary
// directory, and a plain root screen in the key window for cards to be presented on.
class CorviloTest : public ::testing::Test {
 protected:
  explicit CorviloTest(const nlohmann::json& info = {{"CFBundleShortVersionString", "2.0.0"}}) { setMainBundle(info); }

  void setMainBundle(const nlohmann::json& info) {
    ASSERT_TRUE(foundation::writeFileAtomically(bundle_ / "Info.json", info.dump()));
    foundation::Bundle::setMain(bundle_.path());
  }

  void showRootScreen() {
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }

  template <class Change>
  void changeDevice(Change change) {
    device::Description description = device_->description();
    change(description);
    device_->setDescription(description);
  }

  void runFor(double seconds) { device_->dispatch().runFor(seconds); }
  void runUntilIdle() { device_->dispatch().runUntilIdle(); }

  // The framework card presented over the root screen, if any.
  std::shared_ptr<MCommonAlert> shownCard() const {
    return std::dynamic_pointer_cast<MCommonAlert>(root_->presentedViewController());
  }
  // The URLs the app opened, in order.
  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    for (const device::Record& record : device_->records("openURL")) urls.push_back(record.details["url"]);
    return urls;
  }

  device::testing::TemporaryDevice device_;
  foundation::testing::TemporaryDirectory bundle_;
  std::shared_ptr<ui::ViewController> root_ = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
  platform_testing::SharedStateGuard sharedState_;
};

}  // namespace corvilo::testing
