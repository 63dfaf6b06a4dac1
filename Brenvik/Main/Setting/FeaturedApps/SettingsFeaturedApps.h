#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

namespace brenvik {

class SettingsFeaturedAppsView;

// The apps the maker promotes under the Settings header. The preset "S.Ad.settingsFeaturedApps"
// names them (store identifiers under "apps"), their names per language and the list's look; the
// store's lookup service gives their icons and store names. Each preset update starts one lookup;
// a failed or empty one keeps the list as it was. Views made before an update keep what they were
// given.
class SettingsFeaturedApps : public std::enable_shared_from_this<SettingsFeaturedApps> {
 public:
  // One per device, so that each launch starts with an empty list.
  static std::shared_ptr<SettingsFeaturedApps> shared();

  // The "results" entries of the last successful lookup, in the service's order. Main thread.
  const std::vector<nlohmann::json>& apps() const { return apps_; }

  // Looks up the preset's apps: the request goes out on a global queue and only a non-empty
  // "results" array of a 2xx JSON answer replaces apps(), on the main queue. No request without
  // identifiers or a lookup service.
  void jsonUpdated();

  // Gives the view the current apps, the names for the device's language and the preset's style.
  void applyPresetStyle(SettingsFeaturedAppsView& view) const;

 private:
  SettingsFeaturedApps() = default;
  void setApps(std::vector<nlohmann::json> apps) { apps_ = std::move(apps); }

  std::vector<nlohmann::json> apps_;
};

}  // namespace brenvik
