/*
 * Backgrounding comes first and the dispatch runs second, so that work queued by the app's
 * background callbacks still gets its turn.
 */
#include "platform/simulator/Leaving.h"

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/ui/Application.h"

namespace simulator {
namespace {

constexpr double kLeavingSettleSeconds = 3600;

}  // namespace

void leaveApp(device::Device& device) {
  ui::Application::shared().enterBackground();
  device.dispatch().runUntilSettled(kLeavingSettleSeconds);
}

}  // namespace simulator
