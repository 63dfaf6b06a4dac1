#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/Util/RulesDirectory.h"
#include "platform/JGProgressHUD/ProgressHUD.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/foundation/ExecutablePath.h"

namespace brenvik::testing {

// A rule list that matches nothing, as the shipped "block_ignore.json" is, and a rule Safari refuses.
inline const std::string kIgnoreRules = R"([{"trigger":{"url-filter":"^x:"},"action":{"type":"block"}}])";
inline const std::string kBadRule = R"({"trigger":{"url-filter":"ads"},"action":{"type":"explode"}})";

// The built application installed on a fresh device with the virtual clock, and a key window
// whose root screen is a plain controller, so that alerts and progress displays have a place.
class InstalledAppTest : public ::testing::Test {
 protected:
  explicit InstalledAppTest(const device::Description& description = device::Description())
      : device_(device::Device::ClockKind::virtualTime, description) {
    foundation::Bundle::setMain(foundation::besideExecutable(BRENVIK_APP_DIR));
  }

  void showRootScreen() {
    window_ = std::make_shared<ui::Window>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }

  // The rules directory, created.
  std::filesystem::path rules() const {
    std::filesystem::path directory = *rulesDirectoryURL();
    foundation::createDirectory(directory);
    return directory;
  }
  void writeRules(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(foundation::writeFileAtomically(rules() / name, bytes));
  }
  std::optional<std::string> readRules(const std::string& name) const {
    return foundation::readFile(rules() / name);
  }

  void runFor(double seconds) { device_->dispatch().runFor(seconds); }
  void runUntilIdle() { device_->dispatch().runUntilIdle(); }

  // The progress display shown over the root screen, if any.
  std::shared_ptr<jgprogresshud::ProgressHUD> visibleHUD() const {
    for (const auto& view : root_->view()->subviews()) {
      if (auto hud = std::dynamic_pointer_cast<jgprogresshud::ProgressHUD>(view)) return hud;
    }
    return nullptr;
  }
  std::vector<std::string> haptics() const {
    std::vector<std::string> played;
    for (const device::Record& record : device_->records("haptic")) played.push_back(record.details["haptic"]);
    return played;
  }

  device::testing::TemporaryDevice device_;
  std::shared_ptr<ui::ViewController> root_ = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::Window> window_;
  platform_testing::SharedStateGuard sharedState_;
};

}  // namespace brenvik::testing
