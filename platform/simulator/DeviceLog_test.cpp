#include "platform/simulator/DeviceLog.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Log.h"

namespace simulator {
namespace {

class DeviceLogTest : public ::testing::Test {
 protected:
  void TearDown() override { foundation::setLogSink(nullptr); }

  // The device's clock starts at 2026-01-01 00:00:00 UTC and moves only when told.
  device::testing::TemporaryDevice device_;
};

TEST_F(DeviceLogTest, LinesGoToTheDeviceAndStartOverPastAMebibyte) {
  DeviceLogRun run = sendLogToDevice(*device_, false, "launch");
  ::testing::internal::CaptureStderr();
  foundation::logLine("first");
  const std::string filler(1000, 'x');
  for (int i = 0; i < 1100; ++i) foundation::logLine(filler + std::to_string(i));
  foundation::logLine("last");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "standard error stays quiet";

  const std::string log = deviceLog(*device_);
  EXPECT_EQ(log.rfind("==== 2026-01-01 00:00:00.000  launch\n2026-01-01 00:00:00.000  first\n", 0), 0u)
      << "the lines before the start-over are kept";
  EXPECT_TRUE(log.ends_with(filler + "1099\n2026-01-01 00:00:00.000  last\n"));
  EXPECT_LE(std::filesystem::file_size(device_->root() / "Logs" / "device.log"), 200'000u);
}

TEST_F(DeviceLogTest, VerboseAlsoWritesToStandardErrorAsTheLinesCome) {
  DeviceLogRun run = sendLogToDevice(*device_, true, "launch");
  ::testing::internal::CaptureStderr();
  foundation::logLine("Network: no route to a.brenvik.test");
  foundation::logLine("Network: no route to a.brenvik.test");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Network: no route to a.brenvik.test\nNetwork: no route to a.brenvik.test\n");
  EXPECT_EQ(deviceLog(*device_),
            "==== 2026-01-01 00:00:00.000  launch\n"
            "2026-01-01 00:00:00.000  Network: no route to a.brenvik.test\n");
}

// Each line has its time on the device clock, which skips delays as the app sees them; a line of
// several is indented under the first; a process that is no launch is marked before its first line.
TEST_F(DeviceLogTest, EachLineHasTheDeviceTimeAndEachRunItsMark) {
  {
    DeviceLogRun run = sendLogToDevice(*device_, false, "launch");
    device_->dispatch().runFor(1.5);
    foundation::logLine("upload failed:\nno route");
  }
  {
    DeviceLogRun quiet = sendLogToDevice(*device_, false, "brenvik-device log");
  }
  device_->dispatch().runFor(60);
  DeviceLogRun tool = sendLogToDevice(*device_, false, "brenvik-device safari");
  foundation::logLine("Siftwell: no rule file");
  EXPECT_EQ(deviceLog(*device_),
            "==== 2026-01-01 00:00:00.000  launch\n"
            "2026-01-01 00:00:01.500  upload failed:\n"
            "                         no route\n"
            "==== 2026-01-01 00:01:01.500  brenvik-device safari\n"
            "2026-01-01 00:01:01.500  Siftwell: no rule file\n");
}

// A line that came before in the same run is written once, at once; its count follows when the run
// ends, so a process killed before that keeps every line. After the end, lines come as they are.
TEST_F(DeviceLogTest, ARepeatedLineIsWrittenOnceAndCountedWhenTheRunEnds) {
  DeviceLogRun run = sendLogToDevice(*device_, false, "launch");
  for (const char* line : {"no route to ulogs", "upload failed", "no route to ulogs", "upload failed", "deinit"}) {
    foundation::logLine(line);
    device_->dispatch().runFor(1);
  }
  foundation::logLine("no route to ulogs");
  const std::string written =
      "==== 2026-01-01 00:00:00.000  launch\n"
      "2026-01-01 00:00:00.000  no route to ulogs\n"
      "2026-01-01 00:00:01.000  upload failed\n"
      "2026-01-01 00:00:04.000  deinit\n";
  EXPECT_EQ(deviceLog(*device_), written) << "nothing waits but the counts";

  device_->dispatch().runFor(0.25);
  run.end();
  foundation::logLine("deinit");
  EXPECT_EQ(deviceLog(*device_),
            written +
                "2026-01-01 00:00:05.250  (3 times in this launch, the last at 2026-01-01 00:00:05.000) no route to ulogs\n"
                "2026-01-01 00:00:05.250  (2 times in this launch, the last at 2026-01-01 00:00:03.000) upload failed\n"
                "2026-01-01 00:00:05.250  deinit\n");
}

TEST_F(DeviceLogTest, TheLastLaunchAloneRunsFromItsMarkToTheNext) {
  EXPECT_EQ(deviceLog(*device_, LogPart::lastLaunch), "");
  for (const char* name : {"launch", "launch", "brenvik-device safari"}) {
    DeviceLogRun run = sendLogToDevice(*device_, false, name);
    foundation::logLine(std::string("in ") + name);
    device_->dispatch().runFor(1);
  }
  EXPECT_EQ(deviceLog(*device_, LogPart::lastLaunch),
            "==== 2026-01-01 00:00:01.000  launch\n"
            "2026-01-01 00:00:01.000  in launch\n");
}

}  // namespace
}  // namespace simulator
