/*
 * Holds the installation's token texts and switches in memory under one mutex and assembles the
 * device header from them, the core utilities and the stored push state. Raw token bytes are
 * turned into text when they are set, while the raw form is stored separately by OLPCoreData, so
 * the clearing methods have to reach both. Calls into other classes are made outside the lock. The
 * full header asks for the current notification state and then adds the stored one, and the short
 * header adds only the stored one.
 */
#include "Notivo/OLPInstallation.h"

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPTools.h"
#include "Notivo/OLPUtils.h"
#include "Notivo/internal/ObjectText.h"
#include "Notivo/internal/PushLayer.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"

namespace notivo {
namespace {

constexpr const char* kInvalidAppKeyLine = "************* Sorry,Ostrel appkey is not valid! *******************";

bool nonEmpty(const std::string& text) { return olcommon::OLUtils::notEmptyString(text); }

}  // namespace

OLPInstallation& OLPInstallation::currentInstallation() {
  internal::PushLayer& layer = internal::pushLayer();
  return internal::madeOnce(layer.installationOnce, layer.installation, [] { return std::make_shared<OLPInstallation>(); });
}

std::string OLPInstallation::appKey() const {
  std::lock_guard lock(mutex_);
  return appKey_;
}

void OLPInstallation::setAppKey(std::string appKey) {
  std::lock_guard lock(mutex_);
  appKey_ = std::move(appKey);
}

std::string OLPInstallation::channel() const { return "App Store"; }

// Tries three sources in order: the token held here, the core's text for the stored raw token, and
// the zero placeholder. The last two apply only while a raw token is stored, so an installation
// without one does not report zeros.
std::optional<std::string> OLPInstallation::deviceToken() const {
  {
    // The lock covers only this first look and is released before the calls into the settings
    // cache and the core.
    std::lock_guard lock(mutex_);
    if (deviceToken_ && nonEmpty(*deviceToken_)) return deviceToken_;
  }
  if (OLPCoreData::sharedInstance().token()) {
    const std::string core = olcommon::OLUtils::deviceToken();
    return nonEmpty(core) ? core : std::string(kZeroDeviceToken);
  }
  // Locked and read again, because another thread may have set the token since the first look.
  // Otherwise the result is nothing, or the empty text that was held.
  std::lock_guard lock(mutex_);
  return deviceToken_;
}

std::optional<std::string> OLPInstallation::oldDeviceToken() const {
  std::lock_guard lock(mutex_);
  return oldDeviceToken_;
}

bool OLPInstallation::badgeClear() const {
  std::lock_guard lock(mutex_);
  return badgeClear_;
}

void OLPInstallation::setBadgeClear(bool clear) {
  std::lock_guard lock(mutex_);
  badgeClear_ = clear;
}

bool OLPInstallation::autoAlert() const {
  std::lock_guard lock(mutex_);
  return autoAlert_;
}

void OLPInstallation::setAutoAlert(bool alert) {
  std::lock_guard lock(mutex_);
  autoAlert_ = alert;
}

std::string OLPInstallation::halvexid() const { return olcommon::OLUtils::halvexid(); }

void OLPInstallation::setDeviceTokenData(const std::optional<std::string>& raw) {
  // Converted before the lock is taken. Bytes that give no token string replace the held token
  // with nothing rather than leaving the old one in place.
  std::optional<std::string> token = OLPTools::tokenStringWithData(raw);
  std::lock_guard lock(mutex_);
  deviceToken_ = std::move(token);
}

void OLPInstallation::clearDeviceTokenData() {
  {
    std::lock_guard lock(mutex_);
    deviceToken_.reset();
  }
  // Without this, deviceToken() would still find the raw token and answer from the core after the
  // clear.
  OLPCoreData::sharedInstance().clearToken();
}

void OLPInstallation::setOldDeviceTokenData(const std::optional<std::string>& raw) {
  std::optional<std::string> token = deviceTokenForData(raw);
  std::lock_guard lock(mutex_);
  oldDeviceToken_ = std::move(token);
}

void OLPInstallation::clearOldDeviceTokenData() {
  {
    std::lock_guard lock(mutex_);
    oldDeviceToken_.reset();
  }
  // The stored raw form goes too, so that the replaced token is forgotten in both places.
  OLPCoreData::sharedInstance().clearOldToken();
}

std::optional<std::string> OLPInstallation::deviceTokenForData(const std::optional<std::string>& raw) {
  return OLPTools::tokenStringWithData(raw);
}

nlohmann::json OLPInstallation::headerDictionary() const {
  return headerDictionaryWithTs(olcommon::LibraryContext::current().device().clock().secondsSince1970());
}

// Optional fields are left out when they have no value, so a reader must test for the key. The
// fields written without a check are present even if the utility returned an empty text.
nlohmann::json OLPInstallation::headerDictionaryWithTs(const std::optional<double>& ts) const {
  using olcommon::OLUtils;
  nlohmann::json header = nlohmann::json::object();
  if (const std::string id = halvexid(); nonEmpty(id)) header["halvexid"] = id;
  header["idfa"] = OLUtils::idfa();
  header["oid"] = OLUtils::openUDIDString();
  header["idfv"] = OLUtils::idfv();
  header["device_model"] = OLUtils::deviceModelString();
  header["is_jailbroken"] = OLUtils::deviceJailBreakString();
  header["resolution"] = OLUtils::resolutionString();
  header["os"] = OLUtils::osString();
  header["os_version"] = OLUtils::osVersionString();
  header["country"] = OLUtils::countryString();
  header["carrier"] = OLUtils::carrierString();
  header["access"] = OLUtils::accessString();
  header["language"] = OLUtils::languageString();
  header["timezone"] = OLUtils::timezoneString();
  header["package_name"] = OLUtils::appPackageNameString();
  header["app_version"] = OLUtils::appBundleVersionString();
  header["short_version"] = OLUtils::appShortVersionString();
  // Carries the same value as "short_version" under a second name.
  header["app_store_version"] = OLUtils::appShortVersionString();
  header["display_name"] = OLUtils::appDisplayNameString();
  header["sdk_version"] = OLPTools::sdkVersionString();
  if (const std::string appkey = OLUtils::appkey(); nonEmpty(appkey)) {
    header["appkey"] = appkey;
  } else {
    // A missing key does not stop the header: it is logged each time one is built, and the header
    // is returned without "appkey".
    olcommon::LibraryContext::current().writeSystemLog(kInvalidAppKeyLine);
  }
  if (const std::string channel = olcommon::OLConfigureCache::sharedInstance().channel(); nonEmpty(channel)) {
    header["channel"] = channel;
  }
  header["sdk_type"] = "iOS";
  if (const std::optional<std::string> olid = olcommon::imprintProperty("olid"); olid && nonEmpty(*olid)) {
    header["olid"] = *olid;
  }
  // Sent as text and not as a JSON number: 1700000000.25 becomes "1700000000.25" and a whole
  // 1700000000.0 becomes "1700000000". A time of 0 is still a time and gives "0".
  if (ts) header["req_time"] = internal::objectText(*ts);
  // The callback holds only a weak pointer, so a late answer does not keep the state object alive
  // and is dropped if that object is gone.
  OLPUtils::getNotificationState([coreData = OLPCoreData::shared()](const std::string& state) {
    if (std::shared_ptr<OLPCoreData> live = coreData.lock()) live->setNotificationstate(state);
  });
  // Read from the stored state, not from the request above. If the answer comes later, this header
  // carries the previous state, or no "push_switch" when none was stored yet.
  if (std::optional<std::string> state = OLPCoreData::sharedInstance().notificationstate()) header["push_switch"] = *state;
  return header;
}

// Does not ask for the notification state as the full header does, so "push_switch" is whatever
// was stored last and is absent before the first one.
nlohmann::json OLPInstallation::ComponseHeaderDictionaryWithTs(const std::optional<double>& ts) const {
  nlohmann::json header = {{"p_sdk_v", OLPTools::sdkVersionString()}};
  if (std::optional<std::string> state = OLPCoreData::sharedInstance().notificationstate()) header["push_switch"] = *state;
  return header;
}

}  // namespace notivo
