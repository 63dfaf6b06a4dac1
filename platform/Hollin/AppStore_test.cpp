/*
 * Feeds good and bad identifiers to the shared store object, then reads back what the device
 * recorded.
 */
#include "platform/Hollin/AppStore.h"

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"

namespace hollin {
namespace {

TEST(AppStore, ShowsStorePagesOfStoreIdentifiersOnly) {
  device::testing::TemporaryDevice device;
  ::testing::internal::CaptureStderr();
  // After the one good identifier come an empty one, one with letters inside, a path and 21
  // digits, one over the limit of 20.
  for (const char* appID : {"1234567890", "", "12a4", "../1", "123456789012345678901"}) AppStore::shared().show(appID, true);
  AppStore::shared().show("42", false);
  ::testing::internal::GetCapturedStderr();

  std::vector<device::Record> shown = device->records("app-store");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].details, (nlohmann::json{{"appID", "1234567890"}, {"inApp", true}}));
  EXPECT_EQ(shown[1].details, (nlohmann::json{{"appID", "42"}, {"inApp", false}}));
}

}  // namespace
}  // namespace hollin
