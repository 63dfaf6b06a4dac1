#include "platform/device/AppRemoval.h"

#include <filesystem>
#include <system_error>

#include "platform/device/Device.h"

namespace device {

void removeApp(Device& device) {
  for (const std::filesystem::path& path : {device.applicationsPath(), device.sandboxPath(), device.root() / "AppGroup",
                                            device.safariPath(), device.notificationsPath()}) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  device.renewVendorIdentifier();
  device.createDirectories();
}

}  // namespace device
