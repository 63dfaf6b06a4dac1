#include "platform/simulator/DeviceLog.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Log.h"

namespace simulator {
namespace {

class DeviceLogTest : public ::testing::Test {
 protected:
  void TearDown() override { foundation::setLogSink(nullptr); }

  device::testing::TemporaryDevice device_;
};

TEST_F(DeviceLogTest, LinesGoToTheDeviceAndStartOverPastAMebibyte) {
  sendLogToDevice(*device_, false);
  ::testing::internal::CaptureStderr();
  foundation::logLine("first");
  const std::string filler(1000, 'x');
  for (int i = 0; i < 1100; ++i) foundation::logLine(filler);
  foundation::logLine("last");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "standard error stays quiet";

  const std::string log = deviceLog(*device_);
  EXPECT_EQ(log.rfind("first\n", 0), 0u) << "the lines before the start-over are kept";
  EXPECT_TRUE(log.ends_with(filler + "\nlast\n"));
  EXPECT_LE(std::filesystem::file_size(device_->root() / "Logs" / "device.log"), 200'000u);
}

TEST_F(DeviceLogTest, VerboseAlsoWritesToStandardError) {
  sendLogToDevice(*device_, true);
  ::testing::internal::CaptureStderr();
  foundation::logLine("Network: no route to a.brenvik.test");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Network: no route to a.brenvik.test\n");
  EXPECT_EQ(deviceLog(*device_), "Network: no route to a.brenvik.test\n");
}

}  // namespace
}  // namespace simulator
