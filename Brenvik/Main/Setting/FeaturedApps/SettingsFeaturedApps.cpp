/*
 * Runs the featured-apps lookup and hands its result to views. A preset update takes the
 * identifiers from the document, asks the service for them and stores the answer on the main
 * queue; applyPresetStyle later combines those stored apps with the names and look read from the
 * preset at that moment. Until a lookup has succeeded, the list is empty.
 */
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedApps.h"

#include <mutex>
#include <optional>
#include <string>

#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsLookup.h"
#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsPreset.h"
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppsView.h"
#include "platform/Hollin/Preset.h"
#include "platform/Hollin/Request.h"
#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"

namespace brenvik {
namespace {

constexpr double kLookupTimeoutSeconds = 30;

// Asked for at each use, so the lookup and the styling work from the preset as it is then.
nlohmann::json preset() { return hollin::Preset::named(featured_apps::kPresetName, true); }

}  // namespace

std::shared_ptr<SettingsFeaturedApps> SettingsFeaturedApps::shared() {
  static std::mutex mutex;
  static std::weak_ptr<device::Device> owner;
  static std::shared_ptr<SettingsFeaturedApps> instance;
  std::shared_ptr<device::Device> device = device::Device::currentShared();
  std::lock_guard lock(mutex);
  // The owner is held weakly, so a device that is gone no longer matches a new one and a fresh
  // instance is made.
  if (!instance || owner.lock() != device) {
    // make_shared cannot reach the private constructor. The object still has to be owned by a
    // shared_ptr, or weak_from_this in jsonUpdated would be empty.
    instance.reset(new SettingsFeaturedApps());
    owner = device;
  }
  return instance;
}

void SettingsFeaturedApps::jsonUpdated() {
  const std::vector<std::string> identifiers = featured_apps::appIdentifiers(preset());
  // Tested before the service is read, so a preset without apps causes no log line about the
  // configuration.
  if (identifiers.empty()) return;
  const std::optional<std::string> service = featured_apps::lookupService();
  if (!service) return;
  const std::string address =
      featured_apps::lookupAddress(*service, featured_apps::storeRegion(hollin::Util::countryCode()), identifiers);

  // An instance replaced while its request is under way is not kept alive by it, and its answer is
  // dropped.
  std::weak_ptr<SettingsFeaturedApps> weakSelf = weak_from_this();
  std::shared_ptr<dispatch::Queue> main = dispatch::Queue::main();
  hollin::request(address, hollin::RequestMethod::get, {}, {}, kLookupTimeoutSeconds,
                  [weakSelf, main](const std::optional<std::string>& data, bool success, const auto&, const auto&) {
                    if (!success || !data) return;
                    std::optional<std::vector<nlohmann::json>> results = featured_apps::lookupResults(*data);
                    if (!results) return;
                    // apps_ has no lock; it is replaced on the main queue because that is where it
                    // is read.
                    main->async([weakSelf, apps = std::move(*results)]() mutable {
                      if (auto strong = weakSelf.lock()) strong->setApps(std::move(apps));
                    });
                  });
}

void SettingsFeaturedApps::applyPresetStyle(SettingsFeaturedAppsView& view) const {
  const nlohmann::json document = preset();
  view.setApps(apps_);
  view.setAppsNames(featured_apps::appNames(document, hollin::Util::languageCode()));
  // The view's own style is the base, so a setting the preset lacks keeps the view's value and not
  // the default.
  view.setStyle(featured_apps::styleFromPreset(document, view.style()));
}

}  // namespace brenvik
