#include "platform/device/Device.h"

#include <cerrno>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/device/VirtualClock.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UUID.h"

namespace device {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDescriptionFile = "device.json";

std::mutex currentMutex;
std::shared_ptr<Device> currentDevice;

// A device made before its identifiers existed gets them on its next opening.
bool fillIdentifiers(Description& d) {
  bool filled = false;
  for (std::string* identifier : {&d.advertisingIdentifier, &d.vendorIdentifier}) {
    if (foundation::isUUIDString(*identifier)) continue;
    *identifier = foundation::makeUUIDString();
    filled = true;
  }
  return filled;
}

// The stored description; nothing when there is none, or (after a line in the log) when it is
// damaged.
std::optional<Description> readDescription(const fs::path& file) {
  foundation::Result<std::string> text = foundation::readStoredFile(file);
  if (!text && text.error().code == ENOENT) return std::nullopt;
  foundation::Result<nlohmann::json> parsed = text ? foundation::JSONSerialization::JSONObjectWithData(text.value())
                                                   : foundation::Result<nlohmann::json>(text.error());
  if (parsed && !parsed.value().is_object()) {
    parsed = foundation::Error{foundation::kCocoaErrorDomain, foundation::kJSONReadCorruptError, "not a JSON object"};
  }
  if (!parsed) {
    foundation::logLine("damaged device description " + file.string() + ", starting from a new one (" +
                        parsed.error().localizedDescription + ")");
    return std::nullopt;
  }
  return descriptionFromJson(parsed.value());
}

}  // namespace

std::shared_ptr<Device> Device::open(const fs::path& root, ClockKind clockKind, const Description& fresh) {
  fs::create_directories(root);
  std::optional<Description> stored = readDescription(root / kDescriptionFile);
  Description description = stored.value_or(fresh);
  const bool unsaved = fillIdentifiers(description) || !stored;
  std::unique_ptr<Clock> clock;
  switch (clockKind) {
    case ClockKind::real: clock = makeRealClock(); break;
    case ClockKind::virtualTime: clock = std::make_unique<VirtualClock>(); break;
    case ClockKind::virtualFromNow: clock = std::make_unique<VirtualClock>(makeRealClock()->now()); break;
  }
  std::shared_ptr<Device> device(new Device(root, description, std::move(clock)));
  if (unsaved) {
    std::lock_guard lock(device->descriptionMutex_);
    device->writeDescription();
  }
  device->createDirectories();
  return device;
}

Device::Device(fs::path root, Description description, std::unique_ptr<Clock> clock)
    : root_(std::move(root)),
      description_(std::move(description)),
      connection_(std::make_unique<Connection>(description_.connection)),
      clock_(std::move(clock)),
      notificationCenter_(std::make_unique<foundation::NotificationCenter>()),
      dispatch_(std::make_unique<::dispatch::Runtime>(*clock_)) {}

Device::~Device() = default;

Device& Device::current() { return *currentShared(); }

std::shared_ptr<Device> Device::currentShared() {
  std::lock_guard lock(currentMutex);
  if (!currentDevice) throw std::logic_error("no current device");
  return currentDevice;
}

std::shared_ptr<Device> Device::currentIfAny() {
  std::lock_guard lock(currentMutex);
  return currentDevice;
}

void Device::setCurrent(std::shared_ptr<Device> device) {
  std::lock_guard lock(currentMutex);
  currentDevice = std::move(device);
}

void Device::writeDescription() const {
  if (!foundation::writeFileAtomically(root_ / kDescriptionFile, toJson(description_).dump(2) + "\n")) {
    foundation::logLine("cannot write the device description in " + root_.string());
  }
}

Description Device::currentDescription() const {
  std::lock_guard lock(descriptionMutex_);
  return description_;
}

void Device::setDescription(const Description& description) {
  {
    std::lock_guard lock(descriptionMutex_);
    description_ = description;
    writeDescription();
  }
  connection_->set(description.connection);
}

void Device::setConnection(ConnectionKind kind) {
  std::lock_guard lock(descriptionMutex_);
  if (!connection_->set(kind)) return;
  description_.connection = kind;
  writeDescription();
}

void Device::renewVendorIdentifier() {
  std::lock_guard lock(descriptionMutex_);
  description_.vendorIdentifier = foundation::makeUUIDString();
  writeDescription();
}

bool Device::setScreenLandscape(bool landscape) {
  std::lock_guard lock(descriptionMutex_);
  Size& size = description_.screenSize;
  if (landscape == (size.width > size.height)) return false;
  std::swap(size.width, size.height);
  writeDescription();
  return true;
}

std::optional<std::string> Device::sysctlValue(std::string_view name) const {
  std::lock_guard lock(descriptionMutex_);
  if (name == "hw.machine") return description_.machine;
  return std::nullopt;
}

double Device::batteryLevel() const {
  std::lock_guard lock(descriptionMutex_);
  return batteryMonitoring_ ? description_.batteryLevel : -1;
}

BatteryState Device::batteryState() const {
  std::lock_guard lock(descriptionMutex_);
  return batteryMonitoring_ ? description_.batteryState : BatteryState::unknown;
}

fs::path Device::applicationsPath() const { return root_ / "Applications"; }
fs::path Device::sandboxPath() const { return root_ / "Sandbox"; }
fs::path Device::libraryPath() const { return sandboxPath() / "Library"; }
fs::path Device::documentsPath() const { return sandboxPath() / "Documents"; }
fs::path Device::tmpPath() const { return sandboxPath() / "tmp"; }
fs::path Device::cachesPath() const { return libraryPath() / "Caches"; }
fs::path Device::preferencesPath() const { return libraryPath() / "Preferences"; }
fs::path Device::suitePreferencesPath() const { return root_ / "AppGroup" / "Preferences"; }
fs::path Device::safariPath() const { return root_ / "Safari"; }
fs::path Device::notificationsPath() const { return root_ / "Notifications"; }
fs::path Device::keychainPath() const { return root_ / "Keychain"; }
fs::path Device::pasteboardsPath() const { return root_ / "Pasteboards"; }

std::optional<fs::path> Device::systemPath(std::string_view absolutePath) const {
  const fs::path path = fs::path(absolutePath).lexically_normal();
  if (!path.is_absolute()) return std::nullopt;
  // A normal absolute path has no ".." left to climb above its root.
  return root_ / "Root" / path.relative_path();
}

void Device::createDirectories() const {
  for (const fs::path& dir : {applicationsPath(), libraryPath(), cachesPath(), documentsPath(), tmpPath(),
                              preferencesPath(), suitePreferencesPath(), safariPath(), keychainPath(),
                              pasteboardsPath(), root_ / "Root"}) {
    std::error_code error;
    fs::create_directories(dir, error);
  }
}

std::optional<fs::path> Device::appGroupContainerPath(const std::string& groupIdentifier) const {
  if (!currentDescription().hasAppGroupContainer || groupIdentifier != kAppGroupIdentifier) return std::nullopt;
  fs::path container = root_ / "AppGroup" / groupIdentifier;
  std::error_code error;
  fs::create_directories(container, error);
  if (error) return std::nullopt;
  return container;
}

void Device::record(std::string kind, nlohmann::json details) {
  const Clock::TimePoint now = clock_->now();
  std::lock_guard lock(recordsMutex_);
  records_.push_back({std::move(kind), std::move(details), now});
}

std::vector<Record> Device::records(const std::string& kind) const {
  std::lock_guard lock(recordsMutex_);
  if (kind.empty()) return records_;
  std::vector<Record> matching;
  for (const Record& r : records_) {
    if (r.kind == kind) matching.push_back(r);
  }
  return matching;
}

}  // namespace device
