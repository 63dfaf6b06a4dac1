// brenvik-device: installs the built Brenvik on a simulated device and runs it.
//
//   brenvik-device [--device DIR] [--lock-timeout SECONDS] [--realtime] COMMAND [ARGS]
//
//   launch [--notification JSON]
//                            launches the app, lets it settle and prints the screen; with a
//                            payload, as a tap on that remote notification launches it
//   screen                   the same: what the device shows now
//   tap TEXT | toggle TEXT | type TEXT
//                            acts on the screen as a person would, then prints it
//   notify [--id ID] JSON    delivers a remote-notification payload, then prints the screen; while
//                            the app is not active its alert is kept as delivered under ID
//   notifications            authorization, registered, token, badge and delivered notifications
//   notifications allow|deny | notifications token HEX | notifications fail TEXT
//                            the permission answer; a new device token or a registration error,
//                            handed to the running app
//   script FILE              runs one action per line of FILE in one launch, then prints the screen
//   safari status            one line per content blocker: name, enabled, rules loaded, last error
//   safari enable NAME|all   turns content blockers on in Safari's settings (disable: off)
//   web-message JSON         sends Pagewisp a native message and prints the reply
//   route HOST|* ADDRESS:PORT
//                            requests to HOST (any host for *) reach a loopback server
//   route off [HOST]         removes the route of HOST, or every route
//   trust FILE.pem           the device trusts the root certificates in FILE
//   network                  the routes, the trusted roots and the connection state
//   network none|wifi|cellular
//                            changes the connection state
//   preset set NAME JSON | preset unset NAME | preset show
//                            the device's remote presets; the running app sees each change
//   defaults [KEY]           the app's standard user defaults as JSON (data as Base64)
//   defaults write KEY TEXT | defaults write KEY -data HEX | defaults delete KEY
//   keychain                 per item: service, account, accessibility, data size
//   pasteboard [NAME]        the named pasteboards; with a name, its types and sizes
//   uninstall                removes the app, its sandbox and app-group container; the keychain
//                            and the pasteboards stay, and the next command installs afresh
//   device                   the device's facts as JSON; device set FIELD VALUE changes one
//   location LAT LNG|off|fail
//                            what the device's location service answers: a fix, nothing, a failure
//   envelopes                the client library's waiting envelope files and its cached rows;
//                            envelopes show also decodes each file
//   analytics                the sessions, events and errors of the analytics store, decrypted
//
// The app runs on the device clock with idle time skipped: delays take no wall time (--realtime
// waits them out). After each action the tool prints what appeared, with its device time, and what
// the app asked of the system. Each run that launches the app ends as a person leaves it: the app
// resigns, goes to the background and lets its queued work finish. The device lives in DIR (default $BRENVIK_DEVICE, else
// ~/.local/share/brenvik/device) and keeps its state from one run to the next. One process uses a
// device at a time: another waits up to SECONDS (default 30) for it. Status 2 on a bad command or
// argument, or "device busy".

#include <fcntl.h>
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
#include <vector>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/AnalyticsInventory.h"
#include "OLCommon/package/EnvelopeInventory.h"
#include "platform/device/Device.h"
#include "platform/device/DeviceLock.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/Files.h"
#include "platform/simulator/AnalyticsReport.h"
#include "platform/simulator/Commands.h"
#include "platform/simulator/EnvelopeReport.h"
#include "tools/brenvik-device/BundleInstall.h"

namespace {
namespace fs = std::filesystem;

constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: brenvik-device [--device DIR] [--lock-timeout SECONDS] [--realtime] COMMAND [ARGS]\n"
    "commands: launch [--notification JSON] | screen | tap TEXT | toggle TEXT | type TEXT |\n"
    "          notify [--id ID] JSON | script FILE | notifications [allow|deny|token HEX|fail TEXT] |\n"
    "          safari status | safari enable NAME|all | safari disable NAME|all | web-message JSON |\n"
    "          route HOST|* ADDRESS:PORT | route off [HOST] | trust FILE.pem | network [none|wifi|cellular] |\n"
    "          preset set NAME JSON | preset unset NAME | preset show |\n"
    "          defaults [KEY] | defaults write KEY TEXT|-data HEX | defaults delete KEY | keychain |\n"
    "          pasteboard [NAME] | uninstall | device | device set FIELD VALUE | location LAT LNG|off|fail |\n"
    "          envelopes [show] | analytics";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

fs::path defaultDeviceDirectory() {
  if (const char* device = std::getenv("BRENVIK_DEVICE"); device && *device) return device;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "brenvik" / "device";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "brenvik" / "device";
}

// A directory, or a file that cannot be read to its end, is no script.
std::vector<std::string> readScript(const fs::path& file) {
  std::optional<std::string> text = foundation::readFile(file);
  if (!text) throw UsageError("cannot read script '" + file.string() + "'");
  std::vector<std::string> lines;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The action lines a subcommand stands for, and the payload a launch is a tap on.
std::vector<std::string> commandLines(const std::vector<std::string>& args, std::optional<std::string>& notification) {
  const std::string& command = args[0];
  auto oneArgument = [&] {
    if (args.size() != 2) throw UsageError(command + " takes one argument");
    return args[1];
  };
  if (command == "launch" && args.size() == 3 && args[1] == "--notification") {
    if (!nlohmann::json::parse(args[2], nullptr, /*allow_exceptions=*/false).is_object()) {
      throw UsageError("launch --notification takes a JSON object, not '" + args[2] + "'");
    }
    notification = args[2];
    return {"screen"};
  }
  if (command == "launch" || command == "screen") {
    if (args.size() != 1) throw UsageError(command + " takes no argument");
    return {"screen"};
  }
  if (command == "tap" || command == "toggle" || command == "type" || command == "notify") {
    return {simulator::commandLine(args), "screen"};
  }
  if (command == "script") {
    std::vector<std::string> lines = readScript(oneArgument());
    lines.push_back("screen");
    return lines;
  }
  // Any other device action is one line, checked by the device.
  return {simulator::commandLine(args)};
}

void checkLines(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      simulator::checkCommand(lines[i]);
    } catch (const simulator::CommandError& error) {
      throw UsageError(lines.size() > 2 ? "line " + std::to_string(i + 1) + ": " + error.what() : error.what());
    }
  }
}

// Safari's settings, the web extension, the network and the presets need no running app: the tool
// acts on the device itself.
int runOnDevice(const fs::path& deviceDirectory, const fs::path& app, const std::vector<std::string>& lines,
                bool realtime) {
  auto device = device::Device::open(deviceDirectory, realtime ? device::Device::ClockKind::real
                                                               : device::Device::ClockKind::virtualFromNow);
  device::Device::setCurrent(device);
  foundation::Bundle::setMain(app);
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
  device::Device::setCurrent(nullptr);
  return status;
}

// Runs the installed app with the lines on its standard input; returns its exit status.
int runApp(const fs::path& deviceDirectory, const fs::path& app, const std::vector<std::string>& lines,
           bool realtime, const std::optional<std::string>& notification) {
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const std::string executable = (app / "Brenvik").string();
  const std::string device = deviceDirectory.string();
  std::vector<const char*> arguments = {executable.c_str(), "--device", device.c_str()};
  if (realtime) arguments.push_back("--realtime");
  if (notification) {
    arguments.push_back("--notification");
    arguments.push_back(notification->c_str());
  }
  arguments.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    close(input[1]);
    execv(executable.c_str(), const_cast<char* const*>(arguments.data()));
    std::cerr << "brenvik-device: cannot start " << executable << ": " << std::strerror(errno) << "\n";
    _exit(127);
  }
  close(input[0]);
  std::signal(SIGPIPE, SIG_IGN);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  for (size_t written = 0; written < text.size();) {
    ssize_t n = write(input[1], text.data() + written, text.size() - written);
    if (n <= 0) break;  // the app ended early; its status says why
    written += static_cast<size_t>(n);
  }
  close(input[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::cerr << "brenvik-device: the app ended abnormally\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  simulator::setEnvelopeReport(olcommon::envelopeInventory);
  simulator::setAnalyticsReport(olanalytics::analyticsInventory);
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path deviceDirectory = defaultDeviceDirectory();
  try {
    std::chrono::milliseconds lockTimeout = device::kDefaultLockTimeout;
    bool realtime = false;
    while (!args.empty() && args[0].starts_with("--")) {
      if (args[0] == "--realtime") {
        realtime = true;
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
    std::optional<std::string> notification;
    std::vector<std::string> lines = commandLines(args, notification);
    checkLines(lines);

    // Held for the whole run, the app's included: two processes on one device lose changes.
    auto lock = device::DeviceLock::acquire(deviceDirectory, lockTimeout);
    if (!lock) {
      std::cerr << "brenvik-device: " << lock.error().localizedDescription << "\n";
      return kUsageError;
    }
    lock.value()->shareWithChildren();
    fs::create_directories(deviceDirectory / "Applications");
    const fs::path app = deviceDirectory / "Applications" / "Brenvik.app";
    brenvik_device::installBundle(foundation::besideExecutable(BRENVIK_APP_DIR), app);

    bool appNeeded = false;
    for (const std::string& line : lines) appNeeded = appNeeded || simulator::needsApp(line);
    return appNeeded ? runApp(deviceDirectory, app, lines, realtime, notification)
                     : runOnDevice(deviceDirectory, app, lines, realtime);
  } catch (const UsageError& error) {
    std::cerr << "brenvik-device: " << error.what() << "\n" << kUsage << "\n";
    return kUsageError;
  } catch (const std::exception& error) {
    std::cerr << "brenvik-device: " << error.what() << "\n";
    return 1;
  }
}
