#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/device/Device.h"

namespace hollin::testing {

// A device with a virtual clock in a fresh temporary data root, made current for the test.
// `relaunch()` drops the device and opens a new one on the same root, as a second launch would.
class TestDevice {
 public:
  explicit TestDevice(const device::Description& description = device::Description()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hollin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    root_ = pattern;
    open(description);
  }
  ~TestDevice() {
    device::Device::setCurrent(nullptr);
    device_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  device::Device& operator*() const { return *device_; }
  device::Device* operator->() const { return device_.get(); }
  const std::shared_ptr<device::Device>& shared() const { return device_; }
  const std::filesystem::path& root() const { return root_; }

  void relaunch() {
    device::Device::setCurrent(nullptr);
    device_.reset();
    open(device::Description());
  }

 private:
  void open(const device::Description& description) {
    device_ = device::Device::open(root_, device::Device::ClockKind::virtualTime, description);
    device::Device::setCurrent(device_);
  }

  std::filesystem::path root_;
  std::shared_ptr<device::Device> device_;
};

}  // namespace hollin::testing
