#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui::testing {

// A test on a fresh device (virtual clock) with a key window; the shared application and the
// process's runtime and log levels are put back as they were when it ends.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { clearAnimationRecords(); }

  // Makes `root` the key window's root controller and puts the window on screen.
  void show(std::shared_ptr<ViewController> root) {
    window_->setRootViewController(std::move(root));
    window_->makeKeyAndVisible();
  }
  void runFor(double seconds) { device_->dispatch().runFor(seconds); }
  void runUntilIdle() { device_->dispatch().runUntilIdle(); }
  void setAppearance(device::Appearance appearance) {
    device::Description d = device_->description();
    d.appearance = appearance;
    device_->setDescription(d);
  }

  device::testing::TemporaryDevice device_;
  std::shared_ptr<Window> window_ = std::make_shared<Window>();
  platform_testing::SharedStateGuard sharedState_;
};

// A controller that writes its lifecycle callbacks to a shared log as "<name> <event>".
class RecordingController : public ViewController {
 public:
  RecordingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
      : name_(std::move(name)), log_(std::move(log)) {}
  ~RecordingController() override { add("release"); }

  void viewDidLoad() override { add("load"); }
  void viewWillAppear(bool) override { add("willAppear"); }
  void viewDidAppear(bool) override { add("didAppear"); }
  void viewWillDisappear(bool) override { add("willDisappear"); }
  void viewDidDisappear(bool) override { add("didDisappear"); }
  void traitCollectionDidChange(const TraitCollection&) override { add("traits"); }

 private:
  void add(const std::string& event) { log_->push_back(name_ + " " + event); }

  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
};

}  // namespace ui::testing
