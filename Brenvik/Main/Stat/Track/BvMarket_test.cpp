/*
 * Runs the real launch wiring on a temporary device and checks what it leaves behind: one preset
 * announcement, the analytics key in the user defaults and a review request with the store
 * identifier.
 */
#include "Brenvik/Main/Stat/Track/BvMarket.h"

#include <gtest/gtest.h>

#include "platform/Hollin/Preset.h"
#include "platform/Hollin/RT.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/SharedStateGuard.h"

namespace brenvik {
namespace {

TEST(BvMarketTest, SetsUpTheRatingPromptAndLoadsTheStoredPresets) {
  device::testing::TemporaryDevice device;
  const platform_testing::SharedStateGuard sharedState;  // the library's screen hooks go again
  // Done before the counting observer is added, so an announcement made by this update would not
  // enter the count.
  ASSERT_TRUE(hollin::JSON::update({{"S.RT.GapDay", 7}}));
  int presetAnnouncements = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      hollin::JSONUpdatedNotification, [&](const foundation::Notification&) { ++presetAnnouncements; });

  BvMarket::shared().setupServices();
  // Runs the queued work to its end, so the count includes an announcement made after
  // setupServices() has returned.
  device->dispatch().runUntilIdle();
  EXPECT_EQ(presetAnnouncements, 1);

  // The client library started with the application's key.
  EXPECT_EQ(foundation::UserDefaults::standard()->stringForKey("appkey"), "5e5ec5bf9061e23ebb97e37f");

  hollin::RT::shared().requestReview();
  std::vector<device::Record> requests = device->records("review-request");
  // Asserted, not just expected, because the next line reads the first element.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].details["appID"], kStoreAppID);
}

}  // namespace
}  // namespace brenvik
