#include "platform/simulator/AppMain.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/DeviceLock.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/objc/LoadHook.h"
#include "platform/simulator/Commands.h"
#include "platform/simulator/Leaving.h"
#include "platform/simulator/Timeline.h"
#include "platform/ui/Application.h"

namespace simulator {
namespace {

constexpr int kUsageError = 2;
// Delayed work further off than this after an action waits for a later one (or `wait`).
constexpr double kSettleLimitSeconds = 3600;

int fail(const std::string& message) {
  std::cerr << "Brenvik: " << message << "\n";
  return kUsageError;
}

}  // namespace

int runApplication(int argc, char** argv, const DelegateFactory& makeDelegate) {
  objc::runLoadHooks();
  std::string deviceDirectory;
  std::chrono::milliseconds lockTimeout = device::kDefaultLockTimeout;
  if (const char* fromEnvironment = std::getenv("BRENVIK_DEVICE")) deviceDirectory = fromEnvironment;
  auto clock = device::Device::ClockKind::virtualFromNow;
  ui::LaunchOptions options = ui::LaunchOptions::object();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--device" && i + 1 < argc) {
      deviceDirectory = argv[++i];
    } else if (argument == "--notification" && i + 1 < argc) {
      nlohmann::json payload = nlohmann::json::parse(argv[++i], nullptr, /*allow_exceptions=*/false);
      if (!payload.is_object()) return fail("--notification takes a JSON object");
      options[ui::UIApplicationLaunchOptionsRemoteNotificationKey] = std::move(payload);
    } else if (argument == "--realtime") {
      clock = device::Device::ClockKind::real;
    } else if (argument == "--lock-timeout" && i + 1 < argc && device::parseLockTimeout(argv[i + 1])) {
      lockTimeout = *device::parseLockTimeout(argv[++i]);
    } else {
      return fail("unknown argument '" + argument + "'\nusage: " + argv[0] +
                  " [--device DIR] [--lock-timeout SECONDS] [--realtime] [--notification JSON]");
    }
  }
  if (deviceDirectory.empty()) return fail("no device: give --device DIR or set BRENVIK_DEVICE");
  auto lock = device::DeviceLock::acquire(deviceDirectory, lockTimeout);
  if (!lock) return fail(lock.error().localizedDescription);

  auto device = device::Device::open(deviceDirectory, clock);
  device::Device::setCurrent(device);
  foundation::Bundle::setMain(foundation::executableDirectory());
  const Timeline launch(*device);
  ui::Application::shared().launch(makeDelegate(), options);
  device->dispatch().runUntilSettled(kSettleLimitSeconds);
  std::cout << launch.text() << std::flush;

  int status = 0;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    try {
      const Timeline action(*device);
      std::string output = runCommand(line);
      device->dispatch().runUntilSettled(kSettleLimitSeconds);
      std::cout << output << action.text() << std::flush;
    } catch (const CommandError& error) {
      status = fail("line " + std::to_string(number) + ": " + error.what());
      break;
    }
  }
  leaveApp(*device);
  device->dispatch().shutdown();
  device::Device::setCurrent(nullptr);
  return status;
}

}  // namespace simulator
