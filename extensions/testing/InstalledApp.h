#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Brenvik/Util/RulesDirectory.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/ExecutablePath.h"

namespace extensions::testing {

// The built application installed on a fresh device, so that the hosts load the real plug-ins.
class InstalledApp : public ::testing::Test {
 protected:
  explicit InstalledApp(const device::Description& description = device::Description())
      : device_(device::Device::ClockKind::virtualTime, description) {
    foundation::Bundle::setMain(foundation::besideExecutable(BRENVIK_APP_DIR));
  }

  // The app-group rules directory, created; the device must have the container.
  std::filesystem::path rulesDirectory() const {
    std::optional<std::filesystem::path> directory = brenvik::rulesDirectoryURL();
    EXPECT_TRUE(directory);
    foundation::createDirectory(*directory);
    return *directory;
  }

  void writeRuleFile(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(foundation::writeFileAtomically(rulesDirectory() / name, bytes));
  }

  device::testing::TemporaryDevice device_;
};

inline device::Description withoutAppGroupContainer() {
  device::Description description;
  description.hasAppGroupContainer = false;
  return description;
}

}  // namespace extensions::testing
