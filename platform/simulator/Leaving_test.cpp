#include "platform/simulator/Leaving.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Application.h"

namespace simulator {
namespace {

// On its way into the background the app asks for time to finish its work, and queues a little
// of it a moment later.
class AppWithWorkOnTheWayOut : public ui::ApplicationDelegate {
 public:
  void applicationDidEnterBackground(ui::Application& application) override {
    application.beginBackgroundTask([this] { allowanceRanOut = true; });
    dispatch::Queue::main()->asyncAfter(0.01, [this] { workDone = true; });
  }

  bool workDone = false;
  bool allowanceRanOut = false;
};

class LeavingTest : public ::testing::TestWithParam<device::Device::ClockKind> {
 protected:
  LeavingTest() : device_(GetParam()) {}

  device::testing::TemporaryDevice device_;
  platform_testing::SharedStateGuard sharedState_;
};

TEST_P(LeavingTest, TheWorkQueuedOnTheWayOutFinishes) {
  auto app = std::make_shared<AppWithWorkOnTheWayOut>();
  ui::Application::shared().launch(app);
  leaveApp(*device_);
  EXPECT_EQ(ui::Application::shared().applicationState(), ui::ApplicationState::background);
  EXPECT_TRUE(app->workDone);
  // On the virtual clock leaving skips the idle hour ahead, so the allowance runs out at once; on
  // the real clock the app is suspended as on a phone, and nobody waits half a minute for it.
  EXPECT_EQ(app->allowanceRanOut, GetParam() != device::Device::ClockKind::real);
}

INSTANTIATE_TEST_SUITE_P(Clocks, LeavingTest,
                         ::testing::Values(device::Device::ClockKind::virtualTime, device::Device::ClockKind::real),
                         [](const auto& clock) {
                           return clock.param == device::Device::ClockKind::real ? "RealClock" : "VirtualClock";
                         });

}  // namespace
}  // namespace simulator
