// The application's process on a simulated device:
//
//   Brenvik [--device DIR]
//
// Opens the device stored in DIR (or in $BRENVIK_DEVICE), launches the application from the
// bundle this executable sits in, and lets it run until idle. It then reads commands from standard
// input, one per line (see AppCommands.h), letting the application settle after each, and prints
// the screen when the input ends. A bad argument or command ends the process with status 2.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "Brenvik/AppCommands.h"
#include "Brenvik/AppDelegate.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr int kUsageError = 2;

int fail(const std::string& message) {
  std::cerr << "Brenvik: " << message << "\n";
  return kUsageError;
}

std::filesystem::path executableDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : executable.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  std::string deviceDirectory;
  if (const char* fromEnvironment = std::getenv("BRENVIK_DEVICE")) deviceDirectory = fromEnvironment;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--device" && i + 1 < argc) {
      deviceDirectory = argv[++i];
    } else {
      return fail("unknown argument '" + argument + "'\nusage: Brenvik [--device DIR]");
    }
  }
  if (deviceDirectory.empty()) return fail("no device: give --device DIR or set BRENVIK_DEVICE");

  std::shared_ptr<device::Device> device = device::Device::open(deviceDirectory, device::Device::ClockKind::real);
  device::Device::setCurrent(device);
  foundation::Bundle::setMain(executableDirectory());
  ui::Application::shared().launch(std::make_shared<brenvik::AppDelegate>());
  device->dispatch().runUntilIdle();

  int status = 0;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    try {
      std::string output = brenvik::runAppCommand(line);
      device->dispatch().runUntilIdle();
      std::cout << output << std::flush;
    } catch (const brenvik::CommandError& error) {
      status = fail("line " + std::to_string(number) + ": " + error.what());
      break;
    }
  }
  if (status == 0) std::cout << ui::renderScreen() << std::flush;
  device->dispatch().shutdown();
  device::Device::setCurrent(nullptr);
  return status;
}
