#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace device {
class Device;
}
namespace extension {
struct PlugIn;
}

namespace safari {

// What Safari knows of one content blocker of the installed application.
struct ContentBlockerStatus {
  std::string bundleIdentifier;
  std::string name;  // the extension's folder name, such as "Siftwell"
  bool enabled = false;
  std::optional<size_t> ruleCount;              // rules loaded by the last successful reload
  std::optional<foundation::Error> lastError;   // of the latest reload; none after a success
};

// Safari's settings and content-blocker state on a device, kept in its Safari directory so that
// they outlast a relaunch. The user turns content blockers on here; a new device has all of them
// off. Content blockers are those of the main bundle. A blocker's stored entry with text that is
// not valid UTF-8 reads as absent, after a log line; the next write leaves it out. Safe to use from
// any thread.
//
//   safari::SafariSettings settings(device::Device::current());
//   settings.setEnabled("com.Mirrowan.Brenvik.Siftwell", true);
//   for (const auto& blocker : settings.contentBlockers()) print(blocker.name, blocker.ruleCount);
class SafariSettings {
 public:
  explicit SafariSettings(const device::Device& device);

  std::vector<ContentBlockerStatus> contentBlockers() const;
  // Absent when the main bundle has no content blocker of that identifier.
  std::optional<ContentBlockerStatus> contentBlocker(const std::string& bundleIdentifier) const;

  bool isEnabled(const std::string& bundleIdentifier) const;
  // False, changing nothing, when there is no such content blocker.
  bool setEnabled(const std::string& bundleIdentifier, bool enabled);
  void setAllEnabled(bool enabled);

  // Records a successful reload: the rule count and the rules themselves. This and the two below
  // concern installed content blockers only.
  void recordLoadedRules(const std::string& bundleIdentifier, size_t ruleCount, std::string_view rules);
  // Records a failed reload; the rules loaded before stay loaded. Bytes of the error's texts that
  // are not valid UTF-8 are kept as U+FFFD.
  void recordReloadError(const std::string& bundleIdentifier, const foundation::Error& error);
  // The rule file loaded by the last successful reload, byte for byte.
  std::optional<std::string> loadedRules(const std::string& bundleIdentifier) const;

 private:
  // Reads the stored state, applies `change` to the entry of one content blocker and writes it back.
  void update(const std::string& bundleIdentifier, const std::function<void(nlohmann::json&)>& change);
  std::filesystem::path stateFile() const;
  std::filesystem::path rulesFile(const extension::PlugIn& blocker) const;

  const std::filesystem::path directory_;
};

}  // namespace safari
