#pragma once

#include <filesystem>
#include <optional>

#include "platform/device/Device.h"

namespace brenvik {

// The app group shared by the application and its extensions.
inline constexpr const char* kAppGroupIdentifier = "group.com.Mirrowan.Brenvik";

// The directory of rule lists in the app-group container; absent when the device has no
// container for the group. Computed on every call: the container can come and go.
inline std::optional<std::filesystem::path> rulesDirectoryURL() {
  std::optional<std::filesystem::path> container =
      device::Device::current().appGroupContainerPath(kAppGroupIdentifier);
  if (!container) return std::nullopt;
  return *container / "BlockRules";
}

}  // namespace brenvik
