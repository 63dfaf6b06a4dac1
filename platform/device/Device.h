#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Clock.h"
#include "platform/device/Connection.h"
#include "platform/device/Description.h"

namespace dispatch {
class Runtime;
}
namespace foundation {
class NotificationCenter;
}

namespace device {

inline constexpr const char* kAppGroupIdentifier = "group.com.Mirrowan.Brenvik";

// Something the app asked of the system that leaves no other trace here: a URL opened, a review
// requested, a mail composed. Tests and the device tool read them back.
struct Record {
  std::string kind;
  nlohmann::json details;
  Clock::TimePoint time{};  // on the device clock
};

// A simulated phone: its description, its clock, its dispatch queues, its notification centre, its
// network connection and its data root on disk.
//
// Layout of the data root:
//   device.json                     the description
//   Applications/                   installed bundles
//   Sandbox/Library/, Documents/, tmp/
//   Sandbox/Library/Preferences/    standard user defaults
//   Sandbox/Library/Caches/
//   AppGroup/<group id>/            the app-group container (absent when the device lacks it)
//   AppGroup/Preferences/           app-group suites of user defaults
//   Safari/                         Safari's settings and content-blocker state
//   Notifications/                  the app's notification state (permission, token, delivered)
//   Keychain/                       the keychain, kept when the app is removed
//   Pasteboards/                    persistent named pasteboards, likewise
//   Root/                           what absolute system paths ("/private/...") resolve to
class Device {
 public:
  // real: the wall clock. virtualTime: stands still from a fixed instant until told to move
  // (tests). virtualFromNow: the same from the wall-clock time at opening, for a host that moves it
  // over delays instead of waiting them out (dispatch::Runtime::runUntilSettled).
  enum class ClockKind { real, virtualTime, virtualFromNow };

  // Opens the device stored at `root`, creating it with `fresh` when none is stored there. The
  // calling thread becomes the device's main thread.
  static std::shared_ptr<Device> open(const std::filesystem::path& root, ClockKind clock,
                                      const Description& fresh = Description());
  ~Device();

  // The device the running process belongs to. Set once by the app's entry point, or by a test.
  static Device& current();
  static std::shared_ptr<Device> currentShared();
  // The current device, or nullptr while none is set.
  static std::shared_ptr<Device> currentIfAny();
  static void setCurrent(std::shared_ptr<Device> device);

  // The main thread's view: changes (setDescription, setConnection, renewVendorIdentifier) are
  // made there, so it may read the facts in place. Read the connection through connection(),
  // which any thread may use while it changes.
  const Description& description() const { return description_; }
  // A copy taken under the lock that changes take. Every reader off the main thread (the
  // library's work, upload and reachability queues) uses this: a fact read in place while the
  // device tool changes it is a data race, and a string read while it is reallocated can crash.
  Description currentDescription() const;

  // Changes, each persisted at once; main thread only. Tests and the device tool set up devices
  // with setDescription.
  void setDescription(const Description& description);
  // Tells the connection's observers when the kind changed.
  void setConnection(ConnectionKind kind);
  // A new vendor identifier, as the app's next installation sees.
  void renewVendorIdentifier();
  // Turns the screen to stand wider than tall (landscape) or not: width and height swap when it
  // stands the other way. True when it turned.
  bool setScreenLandscape(bool landscape);

  Connection& connection() const { return *connection_; }

  // The "sysctl" value of `name`: "hw.machine" gives the machine code. Nothing for other names.
  std::optional<std::string> sysctlValue(std::string_view name) const;

  // Battery monitoring is off at launch; while it is off the level reads -1 and the state unknown.
  bool isBatteryMonitoringEnabled() const { return batteryMonitoring_; }
  void setBatteryMonitoringEnabled(bool enabled) { batteryMonitoring_ = enabled; }
  double batteryLevel() const;
  BatteryState batteryState() const;

  Clock& clock() const { return *clock_; }
  ::dispatch::Runtime& dispatch() const { return *dispatch_; }
  foundation::NotificationCenter& notificationCenter() const { return *notificationCenter_; }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path applicationsPath() const;
  std::filesystem::path sandboxPath() const;
  std::filesystem::path libraryPath() const;
  std::filesystem::path documentsPath() const;
  std::filesystem::path tmpPath() const;
  std::filesystem::path cachesPath() const;
  std::filesystem::path preferencesPath() const;
  std::filesystem::path suitePreferencesPath() const;
  std::filesystem::path safariPath() const;
  std::filesystem::path notificationsPath() const;
  std::filesystem::path keychainPath() const;
  std::filesystem::path pasteboardsPath() const;
  // Where an absolute system path such as "/private/olTest.txt" lies in the data root (nothing is
  // created there); nothing for a relative path. The host's own files are never reached.
  std::optional<std::filesystem::path> systemPath(std::string_view absolutePath) const;
  // Creates the sandbox's and the device's directories that are missing.
  void createDirectories() const;
  // The container of an app group, created on first use; absent for an unknown group or a
  // device set to lack the container.
  std::optional<std::filesystem::path> appGroupContainerPath(const std::string& groupIdentifier) const;

  void record(std::string kind, nlohmann::json details = nlohmann::json::object());
  // All records in order, or only those of one kind.
  std::vector<Record> records(const std::string& kind = "") const;

 private:
  Device(std::filesystem::path root, Description description, std::unique_ptr<Clock> clock);

  void writeDescription() const;  // requires descriptionMutex_

  std::filesystem::path root_;
  mutable std::mutex descriptionMutex_;  // serialises changes and their writes, and guards reads off the main thread
  Description description_;
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> batteryMonitoring_ = false;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<foundation::NotificationCenter> notificationCenter_;
  // Declared last of these so that it goes first: its threads are joined before the centre and
  // the clock they use are destroyed.
  std::unique_ptr<::dispatch::Runtime> dispatch_;
  mutable std::mutex recordsMutex_;
  std::vector<Record> records_;
};

}  // namespace device
