#include "platform/device/Device.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"

namespace device {
namespace {

using testing::TemporaryDevice;

TEST(DeviceTest, RelaunchSeesTheSameDevice) {
  Description ipad;
  ipad.osVersion = "16.2";
  ipad.idiom = Idiom::pad;
  ipad.screenSize = {820, 1180};
  ipad.screenScale = 2;
  ipad.safeAreaInsets = {24, 0, 20, 0};
  ipad.appearance = Appearance::dark;
  ipad.languageCode = "en";
  ipad.regionCode = "US";
  ipad.hasAppGroupContainer = false;
  TemporaryDevice device(Device::ClockKind::virtualTime, ipad);

  device.relaunch();  // opened with the default description, which the stored one overrides
  const Description& seen = device->description();
  EXPECT_EQ(seen.osVersion, "16.2");
  EXPECT_EQ(seen.idiom, Idiom::pad);
  EXPECT_EQ(seen.screenSize.width, 820);
  EXPECT_EQ(seen.screenSize.height, 1180);
  EXPECT_EQ(seen.screenScale, 2);
  EXPECT_EQ(seen.safeAreaInsets.top, 24);
  EXPECT_EQ(seen.safeAreaInsets.bottom, 20);
  EXPECT_EQ(seen.appearance, Appearance::dark);
  EXPECT_EQ(seen.languageCode, "en");
  EXPECT_EQ(seen.regionCode, "US");
  EXPECT_FALSE(seen.hasAppGroupContainer);
  EXPECT_FALSE(device->appGroupContainerPath(kAppGroupIdentifier));
}

TEST(DeviceTest, TheOpeningThreadIsTheMainThread) {
  TemporaryDevice device;
  std::shared_ptr<Device> other;
  std::thread opener([&] { other = Device::open(device.root() / "other", Device::ClockKind::virtualTime); });
  opener.join();

  EXPECT_TRUE(device->dispatch().isMainThread());
  EXPECT_FALSE(other->dispatch().isMainThread());
}

}  // namespace
}  // namespace device
