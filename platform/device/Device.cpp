#include "platform/device/Device.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/device/VirtualClock.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"

namespace device {
namespace fs = std::filesystem;
namespace {

std::mutex currentMutex;
std::shared_ptr<Device> currentDevice;

nlohmann::json toJson(const Description& d) {
  return {{"osVersion", d.osVersion},
          {"idiom", d.idiom == Idiom::pad ? "pad" : "phone"},
          {"screenSize", {d.screenSize.width, d.screenSize.height}},
          {"screenScale", d.screenScale},
          {"safeAreaInsets",
           {d.safeAreaInsets.top, d.safeAreaInsets.left, d.safeAreaInsets.bottom, d.safeAreaInsets.right}},
          {"appearance", d.appearance == Appearance::dark ? "dark" : "light"},
          {"languageCode", d.languageCode},
          {"regionCode", d.regionCode},
          {"hasAppGroupContainer", d.hasAppGroupContainer}};
}

// Fields that are missing or of the wrong type keep their defaults.
Description fromJson(const nlohmann::json& j) {
  Description d;
  auto get = [&](const char* key, auto& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    try {
      it->get_to(out);
    } catch (const nlohmann::json::exception&) {
    }
  };
  std::string idiom, appearance;
  std::vector<double> size, insets;
  get("osVersion", d.osVersion);
  get("idiom", idiom);
  get("screenSize", size);
  get("screenScale", d.screenScale);
  get("safeAreaInsets", insets);
  get("appearance", appearance);
  get("languageCode", d.languageCode);
  get("regionCode", d.regionCode);
  get("hasAppGroupContainer", d.hasAppGroupContainer);
  if (idiom == "pad") d.idiom = Idiom::pad;
  if (appearance == "dark") d.appearance = Appearance::dark;
  if (size.size() == 2) d.screenSize = {size[0], size[1]};
  if (insets.size() == 4) d.safeAreaInsets = {insets[0], insets[1], insets[2], insets[3]};
  return d;
}

void writeDescription(const fs::path& root, const Description& d) {
  foundation::writeFileAtomically(root / "device.json", toJson(d).dump(2) + '\n');
}

}  // namespace

std::shared_ptr<Device> Device::open(const fs::path& root, ClockKind clockKind, const Description& fresh) {
  fs::create_directories(root);
  Description description = fresh;
  foundation::Result<std::string> stored = foundation::readStoredFile(root / "device.json");
  if (stored) {
    auto parsed = nlohmann::json::parse(stored.value(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) description = fromJson(parsed);
  } else {
    writeDescription(root, description);
  }
  std::unique_ptr<Clock> clock;
  switch (clockKind) {
    case ClockKind::real: clock = makeRealClock(); break;
    case ClockKind::virtualTime: clock = std::make_unique<VirtualClock>(); break;
    case ClockKind::virtualFromNow: clock = std::make_unique<VirtualClock>(makeRealClock()->now()); break;
  }
  std::shared_ptr<Device> device(new Device(root, description, std::move(clock)));
  for (const fs::path& dir : {device->applicationsPath(), device->libraryPath(), device->documentsPath(),
                              device->tmpPath(), device->preferencesPath(), device->suitePreferencesPath(),
                              device->safariPath()}) {
    fs::create_directories(dir);
  }
  return device;
}

Device::Device(fs::path root, Description description, std::unique_ptr<Clock> clock)
    : root_(std::move(root)),
      description_(std::move(description)),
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

void Device::setCurrent(std::shared_ptr<Device> device) {
  std::lock_guard lock(currentMutex);
  currentDevice = std::move(device);
}

void Device::setDescription(const Description& description) {
  description_ = description;
  writeDescription(root_, description_);
}

fs::path Device::applicationsPath() const { return root_ / "Applications"; }
fs::path Device::sandboxPath() const { return root_ / "Sandbox"; }
fs::path Device::libraryPath() const { return sandboxPath() / "Library"; }
fs::path Device::documentsPath() const { return sandboxPath() / "Documents"; }
fs::path Device::tmpPath() const { return sandboxPath() / "tmp"; }
fs::path Device::preferencesPath() const { return libraryPath() / "Preferences"; }
fs::path Device::suitePreferencesPath() const { return root_ / "AppGroup" / "Preferences"; }
fs::path Device::safariPath() const { return root_ / "Safari"; }

std::optional<fs::path> Device::appGroupContainerPath(const std::string& groupIdentifier) const {
  if (!description_.hasAppGroupContainer || groupIdentifier != kAppGroupIdentifier) return std::nullopt;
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
