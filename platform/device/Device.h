#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Clock.h"

namespace dispatch {
class Runtime;
}
namespace foundation {
class NotificationCenter;
}

namespace device {

enum class Idiom { phone, pad };
enum class Appearance { light, dark };

struct Size {
  double width = 0;
  double height = 0;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
};

// What kind of device this is. Persisted in the data root so that a relaunch sees the same device.
struct Description {
  std::string osVersion = "17.4";
  Idiom idiom = Idiom::phone;
  Size screenSize{390, 844};
  double screenScale = 3;
  EdgeInsets safeAreaInsets{47, 0, 34, 0};
  Appearance appearance = Appearance::light;
  std::string languageCode = "zh-Hans";
  std::string regionCode = "CN";
  bool hasAppGroupContainer = true;
};

inline constexpr const char* kAppGroupIdentifier = "group.com.Mirrowan.Brenvik";

// Something the app asked of the system that leaves no other trace here: a URL opened, a review
// requested, a mail composed. Tests and the device tool read them back.
struct Record {
  std::string kind;
  nlohmann::json details;
  Clock::TimePoint time{};  // on the device clock
};

// A simulated phone: its description, its clock, its dispatch queues, its notification centre and
// its data root on disk.
//
// Layout of the data root:
//   device.json                     the description
//   Applications/                   installed bundles
//   Sandbox/Library/, Documents/, tmp/
//   Sandbox/Library/Preferences/    standard user defaults
//   AppGroup/<group id>/            the app-group container (absent when the device lacks it)
//   AppGroup/Preferences/           app-group suites of user defaults
//   Safari/                         Safari's settings and content-blocker state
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
  static void setCurrent(std::shared_ptr<Device> device);

  const Description& description() const { return description_; }
  // Changes the description and persists it (tests and the device tool set up devices this way).
  void setDescription(const Description& description);

  Clock& clock() const { return *clock_; }
  ::dispatch::Runtime& dispatch() const { return *dispatch_; }
  foundation::NotificationCenter& notificationCenter() const { return *notificationCenter_; }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path applicationsPath() const;
  std::filesystem::path sandboxPath() const;
  std::filesystem::path libraryPath() const;
  std::filesystem::path documentsPath() const;
  std::filesystem::path tmpPath() const;
  std::filesystem::path preferencesPath() const;
  std::filesystem::path suitePreferencesPath() const;
  std::filesystem::path safariPath() const;
  // The container of an app group, created on first use; absent for an unknown group or a
  // device set to lack the container.
  std::optional<std::filesystem::path> appGroupContainerPath(const std::string& groupIdentifier) const;

  void record(std::string kind, nlohmann::json details = nlohmann::json::object());
  // All records in order, or only those of one kind.
  std::vector<Record> records(const std::string& kind = "") const;

 private:
  Device(std::filesystem::path root, Description description, std::unique_ptr<Clock> clock);

  std::filesystem::path root_;
  Description description_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<foundation::NotificationCenter> notificationCenter_;
  // Declared last of these so that it goes first: its threads are joined before the centre and
  // the clock they use are destroyed.
  std::unique_ptr<::dispatch::Runtime> dispatch_;
  mutable std::mutex recordsMutex_;
  std::vector<Record> records_;
};

}  // namespace device
