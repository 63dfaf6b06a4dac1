#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"

namespace device::testing {

// A device in a fresh temporary data root, made current; removed with its root at the end.
// relaunch() opens a new device object on the same root, as the next launch of the app would.
class TemporaryDevice {
 public:
  explicit TemporaryDevice(Device::ClockKind clock = Device::ClockKind::virtualTime,
                           const Description& description = Description())
      : clock_(clock) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvik-device-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    root_ = pattern;
    open(description);
  }
  ~TemporaryDevice() {
    close();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TemporaryDevice(const TemporaryDevice&) = delete;
  TemporaryDevice& operator=(const TemporaryDevice&) = delete;

  Device& operator*() const { return *device_; }
  Device* operator->() const { return device_.get(); }
  const std::shared_ptr<Device>& shared() const { return device_; }
  const std::filesystem::path& root() const { return root_; }

  void relaunch() {
    close();
    open(Description());
  }

  // Drops the device (its pending work with it); the data root stays until destruction. Work
  // still running finishes while the device is current.
  void close() {
    if (!device_) return;
    device_->dispatch().shutdown();
    Device::setCurrent(nullptr);
    device_.reset();
  }

 private:
  void open(const Description& description) {
    device_ = Device::open(root_, clock_, description);
    Device::setCurrent(device_);
  }

  Device::ClockKind clock_;
  std::filesystem::path root_;
  std::shared_ptr<Device> device_;
};

}  // namespace device::testing
