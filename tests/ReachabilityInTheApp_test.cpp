// The device's connection, changed with the device tool's verb while the app runs, reaches the
// client library's reachability monitor.

#include <cstdint>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brenvik/AppDelegate.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/thridparties/reachability/OLReachability.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/simulator/Commands.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Application.h"
#include "tests/testing/BuiltAppBundle.h"

namespace {

using ::testing::ElementsAre;

// The fixture runs the app on a temporary device, and the test listens on that device's
// notification center while it sends network commands one at a time. Each observer writes down
// what it hears, and the records are then compared with the monitor and status held by the shared
// configuration cache.
class ReachabilityInTheAppTest : public ::testing::Test {
 protected:
  void SetUp() override { scenario_testing::useBuiltAppBundle(); }

  device::testing::TemporaryDevice device_;
  // Declared after the device, so it is destroyed first, while the device still exists.
  platform_testing::SharedStateGuard sharedState_;
};

TEST_F(ReachabilityInTheAppTest, TheNetworkVerbChangesTheLibrarysNetworkStatus) {
  ui::Application::shared().launch(std::make_shared<brenvik::AppDelegate>());
  device_->dispatch().runUntilIdle();
  olcommon::OLConfigureCache& cache = olcommon::OLConfigureCache::sharedInstance();
  EXPECT_EQ(cache.eNetStatus(), 1);

  // Addresses only, kept for an identity check; nothing here owns the monitor.
  std::vector<const void*> monitors;
  std::vector<std::int32_t> statuses;
  foundation::NotificationCenter& center = device_->notificationCenter();
  const auto heardMonitor =
      center.addObserver(olcommon::kOLNetworkReachabilityChangedNotification,
                         [&](const foundation::Notification& n) { monitors.push_back(n.object.get()); });
  const auto heardStatus =
      center.addObserver(olcommon::kOLReachabilityChangedNotificationFromOLCommon, [&](const foundation::Notification& n) {
        // The cast is unchecked, so this relies on the notification's object being a std::int32_t.
        statuses.push_back(*std::static_pointer_cast<std::int32_t>(n.object));
      });

  for (const char* line : {"network none", "network cellular", "network wifi"}) {
    simulator::runCommand(line);
    // Draining after each command records one change before the next is made.
    device_->dispatch().runUntilIdle();
  }
  // none gives 0, cellular 2 and wifi 1, which is also the status seen after launch.
  EXPECT_THAT(statuses, ElementsAre(0, 2, 1));
  const void* monitor = cache.internetReachability().get();
  EXPECT_THAT(monitors, ElementsAre(monitor, monitor, monitor));
  EXPECT_EQ(cache.eNetStatus(), 1);
  // Both observers write to local vectors by reference, so they must be gone before the test body
  // ends.
  center.removeObserver(heardMonitor);
  center.removeObserver(heardStatus);
}

}  // namespace
