/*
 * Runs an app's process from its arguments to its exit status. Options are read first, then the
 * device is locked, opened and made current, and only then is the app launched and left to settle.
 * The action loop takes over until its input ends or a failure stops it. Leaving the app and
 * shutting down follow in either case, and the loop's status is returned last.
 */
#include "platform/simulator/AppMain.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/device/DeviceLock.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/objc/LoadHook.h"
#include "platform/simulator/ActionLoop.h"
#include "platform/simulator/DeviceLog.h"
#include "platform/simulator/Leaving.h"
#include "platform/simulator/Settle.h"
#include "platform/simulator/Timeline.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Application.h"

namespace simulator {
namespace {

constexpr int kUsageError = 2;

// Returns the status as well, so that a caller can report and leave in one statement.
int fail(const std::string& message) {
  std::cerr << "Brenvik: " << message << "\n";
  return kUsageError;
}

struct Options {
  std::string deviceDirectory;
  std::chrono::milliseconds lockTimeout = device::kDefaultLockTimeout;
  device::Device::ClockKind clock = device::Device::ClockKind::virtualFromNow;
  bool verbose = false;
  ActionSource source = ActionSource::commands;
  // Starts as an empty object, so a launch without a notification passes {} and not null.
  ui::LaunchOptions launch = ui::LaunchOptions::object();
};

// Reads the options; what is wrong with them, if anything.
std::optional<std::string> readOptions(int argc, char** argv, Options& options) {
  // Read before the arguments, so --device overrides the environment.
  if (const char* fromEnvironment = std::getenv("BRENVIK_DEVICE")) options.deviceDirectory = fromEnvironment;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option that lacks its value fails this test and falls through to the unknown-argument
    // message, as do the other options that take one.
    if (argument == "--device" && i + 1 < argc) {
      options.deviceDirectory = argv[++i];
    } else if (argument == "--notification" && i + 1 < argc) {
      // Parsed here so that bad JSON ends the run before the device is locked or opened. Arrays
      // and plain values parse too, hence the separate object check.
      foundation::Result<nlohmann::json> payload = foundation::JSONSerialization::JSONObjectWithData(argv[++i]);
      if (!payload) return "--notification takes a JSON object (" + payload.error().localizedDescription + ")";
      if (!payload.value().is_object()) return "--notification takes a JSON object";
      options.launch[ui::UIApplicationLaunchOptionsRemoteNotificationKey] = std::move(payload).value();
    } else if (argument == "--realtime") {
      options.clock = device::Device::ClockKind::real;
    } else if (argument == "--verbose") {
      options.verbose = true;
    } else if (argument == "--script") {
      // --script and --shell set the same field, so the last one given wins.
      options.source = ActionSource::script;
    } else if (argument == "--shell") {
      options.source = ActionSource::shell;
    } else if (argument == "--lock-timeout" && i + 1 < argc && device::parseLockTimeout(argv[i + 1])) {
      // The condition parses the value without moving on; only a good one is consumed here. A bad
      // value thus ends in the usage message, which names --lock-timeout.
      options.lockTimeout = *device::parseLockTimeout(argv[++i]);
    } else {
      return "unknown argument '" + argument + "'\nusage: " + argv[0] +
             " [--device DIR] [--lock-timeout SECONDS] [--realtime] [--verbose] [--script|--shell]"
             " [--notification JSON]";
    }
  }
  return std::nullopt;
}

}  // namespace

int runApplication(int argc, char** argv, const DelegateFactory& makeDelegate) {
  // Output nobody reads any more (a closed pipe: `... | head -3`) is dropped; the run goes on to
  // its end and the person leaves the app as usual.
  std::signal(SIGPIPE, SIG_IGN);
  objc::runLoadHooks();
  Options options;
  if (std::optional<std::string> wrong = readOptions(argc, argv, options)) return fail(*wrong);
  if (options.deviceDirectory.empty()) return fail("no device: give --device DIR or set BRENVIK_DEVICE");
  // Taken before the device is opened. As a local declared ahead of `device`, it is destroyed
  // after it, when this function returns.
  auto lock = device::DeviceLock::acquire(options.deviceDirectory, options.lockTimeout);
  if (!lock) return fail(lock.error().localizedDescription);

  auto device = device::Device::open(options.deviceDirectory, options.clock);
  // Commands such as analytics find the device through Device::current(), so this has to precede
  // the launch and the actions.
  device::Device::setCurrent(device);
  foundation::Bundle::setMain(foundation::executableDirectory());
  DeviceLogRun log = sendLogToDevice(*device, options.verbose, "launch");
  // The app starts in portrait and is left for the home screen, which stands upright: the screen
  // turns with the app only while it runs.
  device->setScreenLandscape(false);
  // Made before the launch, so that what appears during it can be printed by runActions.
  const Timeline launch(*device);
  ui::Application::shared().launch(makeDelegate(), options.launch);
  settle(*device);
  if (auto tapped = options.launch.find(ui::UIApplicationLaunchOptionsRemoteNotificationKey);
      tapped != options.launch.end()) {
    std::cout << "launched as a tap on the notification " << internal::oneLine(*tapped)
              << ": the app was handed its payload with the launch\n";
  }

  // The status is kept, not returned at once: after a failed action the app is still left and the
  // device still shut down.
  const int status = runActions(*device, options.source, launch);
  leaveApp(*device);
  device->setScreenLandscape(false);
  device->dispatch().shutdown();
  // The log still goes to the device: the app's objects log as the process ends.
  log.end();
  // Cleared last, after the dispatch runtime has stopped and the log has ended.
  device::Device::setCurrent(nullptr);
  return status;
}

}  // namespace simulator
