// brenvik-device: installs the built Brenvik on a simulated device and runs it.
//
//   brenvik-device [--device DIR] [--lock-timeout SECONDS] [--realtime] [--verbose] COMMAND [ARGS]
//
// `brenvik-device --help` lists the commands: launch, shell, script FILE and every device action
// (platform/simulator/Commands.h). Every command but shell launches the app afresh from its stored
// state; the device's own commands (Safari's settings, the network, presets, ...) run without it.

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/device/DeviceLock.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/simulator/ActionLoop.h"
#include "platform/simulator/AnalyticsReport.h"
#include "platform/simulator/Commands.h"
#include "platform/simulator/DeviceLog.h"
#include "platform/simulator/EnvelopeReport.h"
#include "tools/brenvik-device/BundleInstall.h"
#include "tools/brenvik-device/ClientLibraryReports.h"
#include "tools/brenvik-device/Help.h"

namespace {
namespace fs = std::filesystem;

constexpr int kUsageError = 2;
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

fs::path defaultDeviceDirectory() {
  if (const char* device = std::getenv("BRENVIK_DEVICE"); device && *device) return device;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "brenvik" / "device";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "brenvik" / "device";
}

// "30", "0.05".
std::string secondsText(std::chrono::milliseconds time) {
  std::ostringstream text;
  text << std::chrono::duration<double>(time).count();
  return text.str();
}

// A directory, or a file that cannot be read to its end, is no script.
std::vector<std::string> readScript(const fs::path& file) {
  foundation::Result<std::string> text = foundation::readFileOrError(file);
  if (!text) throw UsageError("cannot read script '" + file.string() + "': " + text.error().cause);
  std::vector<std::string> lines;
  std::istringstream in(text.value());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a subcommand stands for: the action lines it runs, how the app reads them, and the payload
// a launch is a tap on.
struct Run {
  std::vector<std::string> lines;
  simulator::ActionSource source = simulator::ActionSource::commands;
  std::optional<std::string> notification = std::nullopt;
};

Run runOf(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (simulator::trimCommand(command).empty()) {
    throw UsageError(command.empty() ? "an empty argument is no command" : "'" + command + "' is no command");
  }
  auto noArgument = [&] {
    if (args.size() != 1) throw UsageError(command + " takes no argument");
  };
  if (command == "launch" && args.size() == 3 && args[1] == "--notification") {
    foundation::Result<nlohmann::json> payload = foundation::JSONSerialization::JSONObjectWithData(args[2]);
    if (!payload || !payload.value().is_object()) {
      throw UsageError("launch --notification takes a JSON object, not " + simulator::excerpt(args[2]) +
                       (payload ? "" : " (" + payload.error().localizedDescription + ")"));
    }
    return {{"screen"}, simulator::ActionSource::commands, args[2]};
  }
  if (command == "launch" || command == "screen") {
    noArgument();
    return {{"screen"}};
  }
  if (command == "shell") {
    noArgument();
    return {{}, simulator::ActionSource::shell};
  }
  if (command == "tap" || command == "toggle" || command == "type" || command == "clear" || command == "notify" ||
      command == "inapp" || command == "rotate") {
    return {{simulator::commandLine(args), "screen"}};
  }
  if (command == "script") {
    if (args.size() != 2) throw UsageError(command + " takes one argument");
    std::vector<std::string> lines = readScript(args[1]);
    lines.push_back("screen");
    return {std::move(lines), simulator::ActionSource::script};
  }
  // Any other device action is one line, checked by the device.
  return {{simulator::commandLine(args)}};
}

void checkLines(const Run& run) {
  for (size_t i = 0; i < run.lines.size(); ++i) {
    try {
      simulator::checkCommand(run.lines[i]);
    } catch (const simulator::CommandError& error) {
      const std::string line = run.source == simulator::ActionSource::script ? "line " + std::to_string(i + 1) + ": " : "";
      throw UsageError(line + error.what());
    }
  }
}

// What the app process is told besides the device.
struct AppOptions {
  bool realtime = false;
  bool verbose = false;
};

// Safari's settings, the web extension, the network and the presets need no running app: the tool
// acts on the device itself.
int runOnDevice(const fs::path& deviceDirectory, const fs::path& app, const std::vector<std::string>& lines,
                const AppOptions& options) {
  auto device = device::Device::open(deviceDirectory, options.realtime ? device::Device::ClockKind::real
                                                                       : device::Device::ClockKind::virtualFromNow);
  device::Device::setCurrent(device);
  foundation::Bundle::setMain(app);
  std::string_view first = lines.front();
  simulator::DeviceLogRun log =
      simulator::sendLogToDevice(*device, options.verbose, "brenvik-device " + simulator::takeWord(first).value_or(""));
  int status = 0;
  for (const std::string& line : lines) {
    try {
      std::cout << simulator::runCommand(line) << std::flush;
      device->dispatch().runUntilIdle();
    } catch (const simulator::CommandError& error) {
      std::cerr << "brenvik-device: " << error.what() << "\n";
      status = kUsageError;
      break;
    }
  }
  device->dispatch().shutdown();
  log.end();
  device::Device::setCurrent(nullptr);
  return status;
}

// Runs the installed app with the run's lines on its standard input, or, for the shell, with the
// tool's own; returns its exit status.
int runApp(const fs::path& deviceDirectory, const fs::path& app, const Run& run, const AppOptions& options) {
  const bool shell = run.source == simulator::ActionSource::shell;
  int input[2] = {-1, -1};
  if (!shell && pipe(input) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const std::string executable = (app / "Brenvik").string();
  const std::string device = deviceDirectory.string();
  std::vector<const char*> arguments = {executable.c_str(), "--device", device.c_str()};
  if (options.realtime) arguments.push_back("--realtime");
  if (options.verbose) arguments.push_back("--verbose");
  if (shell) arguments.push_back("--shell");
  if (run.source == simulator::ActionSource::script) arguments.push_back("--script");
  if (run.notification) {
    arguments.push_back("--notification");
    arguments.push_back(run.notification->c_str());
  }
  arguments.push_back(nullptr);
  // Spawned rather than forked: a copy of this process's memory map (large under the sanitizers)
  // would only be thrown away by the exec.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!shell) {
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[0]);
    posix_spawn_file_actions_addclose(&actions, input[1]);
  }
  pid_t child = -1;
  const int spawned = posix_spawn(&child, executable.c_str(), &actions, nullptr,
                                  const_cast<char* const*>(arguments.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    if (!shell) {
      close(input[0]);
      close(input[1]);
    }
    std::cerr << "brenvik-device: cannot start " << executable << ": " << std::strerror(spawned) << "\n";
    return 127;
  }
  if (!shell) {
    close(input[0]);
    std::string text;
    for (const std::string& line : run.lines) text += line + "\n";
    for (size_t written = 0; written < text.size();) {
      ssize_t n = write(input[1], text.data() + written, text.size() - written);
      if (n <= 0) break;  // the app ended early; its status says why
      written += static_cast<size_t>(n);
    }
    close(input[1]);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::cerr << "brenvik-device: the app ended abnormally\n";
  return 1;
}

// Loaded on first use and kept: most commands never need the client library.
const brenvik_device::ClientLibraryReports& clientLibraryReports() {
  static const brenvik_device::ClientLibraryReports* reports = [] {
    const fs::path module = foundation::besideExecutable(BRENVIK_DEVICE_REPORTS);
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("cannot load the client library's reports: ") + dlerror());
    auto entry = reinterpret_cast<brenvik_device::ClientLibraryReportsEntry>(
        dlsym(handle, brenvik_device::kClientLibraryReportsSymbol));
    if (!entry) throw std::runtime_error("cannot load the client library's reports: no entry in " + module.string());
    return entry();
  }();
  return *reports;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (`... | head -3`) ends nothing: what is left to print is dropped, and the
  // run, the app's included, ends as it would.
  std::signal(SIGPIPE, SIG_IGN);
  simulator::setEnvelopeReport([](const device::Device& device, bool show) {
    return clientLibraryReports().envelopes(device, show);
  });
  simulator::setAnalyticsReport([](const device::Device& device) { return clientLibraryReports().analytics(device); });
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path deviceDirectory = defaultDeviceDirectory();
  try {
    std::chrono::milliseconds lockTimeout = device::kDefaultLockTimeout;
    AppOptions options;
    while (!args.empty() && (args[0].starts_with("--") || args[0] == "-h")) {
      if (args[0] == "--help" || args[0] == "-h") {
        args = {"help"};
        break;
      }
      if (args[0] == "--realtime" || args[0] == "--verbose") {
        (args[0] == "--realtime" ? options.realtime : options.verbose) = true;
        args.erase(args.begin());
        continue;
      }
      if (args.size() < 2 || (args[0] != "--device" && args[0] != "--lock-timeout")) {
        throw UsageError("unknown option '" + args[0] + "'");
      }
      if (args[0] == "--device") {
        deviceDirectory = args[1];
      } else if (auto timeout = device::parseLockTimeout(args[1])) {
        lockTimeout = *timeout;
      } else {
        throw UsageError("--lock-timeout takes seconds from 0 to 3600");
      }
      args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) throw UsageError("no command");
    if (args[0] == "help") {
      std::cout << brenvik_device::help();
      return 0;
    }
    const Run run = runOf(args);
    checkLines(run);

    // Held for the whole run, the app's included: two processes on one device lose changes.
    auto lock = device::DeviceLock::acquire(deviceDirectory, lockTimeout, [&](std::optional<pid_t> holder) {
      std::cerr << "brenvik-device: the device is in use by "
                << (holder ? "process " + std::to_string(*holder) : std::string("another process"))
                << "; waiting for it up to " << secondsText(lockTimeout) << " s (--lock-timeout SECONDS)"
                << std::endl;
    });
    if (!lock) {
      std::cerr << "brenvik-device: " << lock.error().localizedDescription << "\n";
      return kUsageError;
    }
    lock.value()->shareWithChildren();
    fs::create_directories(deviceDirectory / "Applications");
    const fs::path app = deviceDirectory / "Applications" / "Brenvik.app";
    // Any command but uninstall finds the app installed, afresh after an uninstall; uninstall
    // removes what is there.
    if (args[0] != "uninstall") brenvik_device::installBundle(foundation::besideExecutable(BRENVIK_APP_DIR), app);

    bool appNeeded = run.source == simulator::ActionSource::shell;
    for (const std::string& line : run.lines) appNeeded = appNeeded || simulator::needsApp(line);
    return appNeeded ? runApp(deviceDirectory, app, run, options)
                     : runOnDevice(deviceDirectory, app, run.lines, options);
  } catch (const UsageError& error) {
    std::cerr << "brenvik-device: " << error.what() << "\n" << brenvik_device::usage();
    return kUsageError;
  } catch (const std::exception& error) {
    std::cerr << "brenvik-device: " << error.what() << "\n";
    return 1;
  }
}
