#include "platform/simulator/Settle.h"

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace simulator {
namespace {

// Delayed work further off than this after an action waits for a later one (or `wait`).
constexpr double kSettleLimitSeconds = 3600;
// Layouts that keep queueing work are cut off after this many rounds.
constexpr int kMostLayoutRounds = 16;

}  // namespace

void settle(device::Device& device) {
  dispatch::Runtime& queues = device.dispatch();
  queues.runUntilSettled(kSettleLimitSeconds);
  for (int round = 0; round < kMostLayoutRounds; ++round) {
    // The app's key window and whatever window covers it on the screen.
    for (const std::shared_ptr<ui::Window>& window :
         {ui::Application::shared().keyWindow(), ui::Application::shared().topWindow()}) {
      if (window) window->layoutIfNeeded();
    }
    if (!queues.hasWorkReady()) return;
    queues.runUntilSettled(kSettleLimitSeconds);
  }
}

}  // namespace simulator
