/*
 * Decides when the two scheduled cards appear. shared() keeps one instance for the current device
 * and subscribes it to the launch, background and activation notifications; launch leads to
 * checkNewVersion(), and activation tries the update card, then the promotion card. The update
 * card takes its version and note from the user defaults, the promotion card its content from
 * remote presets. Both paths first check for a card on top and for their time gap, and save their
 * own timestamp just before presenting, which starts the next gap.
 */
#include "Corvilo/Classes/MAlert.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Corvilo/Classes/MBunblde.h"
#include "Corvilo/Classes/MCommonAlert.h"
#include "Corvilo/Classes/internal/PresetValue.h"
#include "Corvilo/Classes/internal/StoreAddress.h"
#include "Corvilo/Classes/internal/TopCard.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/URLText.h"
#include "platform/Hollin/Counter.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/Preset.h"
#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

namespace corvilo {
namespace {

constexpr double kUpdateAlertGapSeconds = 259200;  // 3 days
constexpr double kSecondsPerDay = 24 * 3600;

double secondsSince1970() { return device::Device::current().clock().secondsSince1970(); }

std::string lowercased(std::string text) {
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

nlohmann::json preset(const std::string& name) { return hollin::Preset::named(name, true); }

// Gives an empty string when the preset is not an object or lacks the key, so a partly filled
// preset still yields a card, with blank texts.
std::string member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found == object.end() ? "" : internal::stringValue(*found);
}

}  // namespace

std::shared_ptr<MAlert> MAlert::shared() {
  static std::mutex mutex;
  // Held weakly so that this static does not keep a device alive. Once another device is current
  // the comparison fails and a new instance replaces the old one.
  static std::weak_ptr<device::Device> owner;
  static std::shared_ptr<MAlert> instance;
  std::shared_ptr<device::Device> device = device::Device::currentShared();
  std::lock_guard lock(mutex);
  if (!instance || owner.lock() != device) {
    instance.reset(new MAlert());
    owner = device;
    // Must come after the shared_ptr has taken ownership: inside the constructor weak_from_this()
    // would be empty and the handlers would do nothing.
    instance->registerForNotifications();
  }
  return instance;
}

MAlert::MAlert() : MAlert(internal::storeLookupURL(MBunblde::frameworkBundlePath())) {}

MAlert::MAlert(const std::optional<std::string>& lookupService)
    : appStoreURL(std::string(internal::kStorePageURL) + "/%@/app/id%@"),
      appStoreURLGlobal(lookupService ? *lookupService + "/lookup?id=%@" : ""),
      appStoreURLChina(lookupService ? *lookupService + "/cn/lookup?id=%@" : "") {}

void MAlert::registerForNotifications() {
  foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
  // The observers do not own the instance, so a replaced one can be destroyed; its handlers then
  // fail to lock and return.
  std::weak_ptr<MAlert> weak = weak_from_this();
  center.addObserver(ui::UIApplicationDidFinishLaunchingNotification, [weak](const foundation::Notification&) {
    if (auto alert = weak.lock()) alert->appDidFinishLaunching();
  });
  center.addObserver(ui::UIApplicationDidEnterBackgroundNotification, [weak](const foundation::Notification& n) {
    if (auto alert = weak.lock()) alert->appDidEnterBackground(n);
  });
  center.addObserver(ui::UIApplicationDidBecomeActiveNotification, [weak](const foundation::Notification& n) {
    if (auto alert = weak.lock()) alert->didBecomeActive(n);
  });
}

void MAlert::setup(std::string appID) {
  std::lock_guard lock(mutex_);
  _appID = std::move(appID);
}

std::string MAlert::storeIdentifier() const {
  // A preset that is not null wins even if its text is empty. The lock below covers only the copy
  // of _appID, not the preset lookup.
  nlohmann::json identifier = preset(paramsAppIDKey);
  if (!identifier.is_null()) return internal::stringValue(identifier);
  std::lock_guard lock(mutex_);
  return _appID;
}

void MAlert::appDidFinishLaunching() { checkNewVersion(); }

void MAlert::didBecomeActive(const foundation::Notification&) {
  // The order gives the update card priority: once it is on top, showMarketAlert() returns at its
  // first check and does not count that activation.
  showUpdateAlert();
  showMarketAlert();
}

void MAlert::appDidEnterBackground(const foundation::Notification&) {}

void MAlert::showUpdateAlert() {
  if (internal::isFrameworkCardOnTop()) return;
  auto defaults = foundation::UserDefaults::standard();
  if (secondsSince1970() - defaults->doubleForKey("lastShowUpdateAlertTime") < kUpdateAlertGapSeconds) return;
  std::string storeVersion = defaults->stringForKey("NewVersion.1").value_or("");
  // Without a stored version the comparison gets an empty string. Returning here leaves the
  // timestamp alone, so the next activation checks again.
  if (!hollin::Util::compareVersions(storeVersion, hollin::Util::appVersion())) return;

  std::shared_ptr<const foundation::Bundle> texts = MBunblde::i18n_bundle();
  MCommonAlertItem item{std::nullopt, nullptr, hollin::__("新版本来啦~", *texts),
                        defaults->stringForKey("ReleaseNote.1").value_or(""), hollin::__("马上升级", *texts)};
  // With country code "US" and identifier "123" the link ends in "/us/app/id123". It is built now
  // and captured by value, so a later setup() does not change a card already shown.
  std::string link = foundation::format(appStoreURL, {lowercased(hollin::Util::countryCode()),
                                                      foundation::percentEncoded(storeIdentifier())});
  auto card = std::make_shared<MCommonAlert>(std::move(item));
  card->setActionButtonDidTapped([link] {
    if (foundation::isURLText(link)) ui::Application::shared().openURL(link);
  });
  defaults->setDouble(secondsSince1970(), "lastShowUpdateAlertTime");
  internal::presentOnTop(card);
}

void MAlert::showMarketAlert() {
  if (internal::isFrameworkCardOnTop()) return;
  auto defaults = foundation::UserDefaults::standard();
  // A preset of 2 days gives 2 * 86400 = 172800 seconds; 0 lets every activation pass this check.
  double gapSeconds = static_cast<double>(internal::integerValue(preset(paramsUpdateGapDaysKey))) * kSecondsPerDay;
  if (secondsSince1970() - defaults->doubleForKey("lastShowMarketAlertTime") < gapSeconds) return;
  if (!internal::boolValue(preset(paramsUpdateEnabledKey))) return;
  hollin::Counter launches = hollin::Counter::find(paramsUpdateGapLaunchKey);
  // Counted only after the gap has passed and with the preset enabled, so activations before that
  // do not bring the card closer. Below the threshold only the count changes; once it is reached,
  // the count starts over and the card is shown.
  launches.increase(1);
  if (!launches.isReached()) return;
  launches.reset();

  nlohmann::json contents = preset(paramsUpdateContentsKey);
  MCommonAlertItem item{std::nullopt, nullptr, member(contents, "mainTitle"), member(contents, "message"),
                        member(contents, "actionTitle")};
  auto card = std::make_shared<MCommonAlert>(std::move(item));
  // The link is read while the card is built, but whether it can be opened is asked at the tap.
  card->setActionButtonDidTapped([link = member(contents, "actionLink")] {
    ui::Application& application = ui::Application::shared();
    if (!foundation::isURLText(link) || !application.canOpenURL(link)) return;
    if (device::systemVersionAtLeast("10.0")) {
      application.open(link);
    } else {
      application.openURL(link);
    }
  });
  defaults->setDouble(secondsSince1970(), "lastShowMarketAlertTime");
  internal::presentOnTop(card);
}

}  // namespace corvilo
