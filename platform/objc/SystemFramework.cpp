/*
 * Keeps, for each device object, the set of system frameworks loaded on it. Loading accepts a path
 * only if it lies directly in the frameworks directory and the current device lists the name; the
 * query looks in the same table. One mutex guards the table, and both calls return false without a
 * current device.
 */
#include "platform/objc/SystemFramework.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/device/Device.h"

namespace objc {
namespace {

constexpr std::string_view kFrameworksDirectory = "/System/Library/Frameworks";

// The frameworks each live device has loaded.
struct Loaded {
  std::mutex mutex;
  // Ordered by owner, not by address, so a key keeps its place after its device is destroyed. The
  // weak pointer does not keep the device alive.
  std::map<std::weak_ptr<device::Device>, std::set<std::string, std::less<>>, std::owner_less<>> byDevice;
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

}  // namespace

bool loadSystemFramework(std::string_view path) {
  // Resolves "." and ".." in the text alone, without touching the disk. A trailing slash makes the
  // framework itself the parent, so such a path is refused.
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (normal.parent_path() != kFrameworksDirectory) return false;
  const std::string name = normal.filename().string();
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  if (!device) return false;
  const std::vector<std::string> present = device->currentDescription().systemFrameworks;
  if (std::find(present.begin(), present.end(), name) == present.end()) return false;
  Loaded& l = loaded();
  std::lock_guard lock(l.mutex);
  std::erase_if(l.byDevice, [](const auto& entry) { return entry.first.expired(); });
  l.byDevice[device].insert(name);
  return true;
}

bool isSystemFrameworkLoaded(std::string_view framework) {
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  if (!device) return false;
  Loaded& l = loaded();
  std::lock_guard lock(l.mutex);
  auto found = l.byDevice.find(device);
  return found != l.byDevice.end() && found->second.contains(framework);
}

}  // namespace objc
