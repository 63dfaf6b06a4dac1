/*
 * Keeps a snapshot of the device, application and library facts that go out with remote
 * configuration requests, and turns it into a JSON object. getNewestParam gathers a complete new
 * set and swaps it in under the mutex; param copies the set and builds the JSON from that copy.
 * Values therefore stay as they were until the next refresh, except the time, the install time and
 * the SDK version, which param asks for on each call.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"

#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigure.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/internal/RemoteConfigRequests.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "platform/device/Device.h"

namespace olcommon {
namespace {

// A length in points as whole pixels; points when the screen has no scale.
long pixels(double points, double scale) { return static_cast<long>(scale > 0 ? points * scale : points); }

}  // namespace

OLRemoteConfigNetWorkParam& OLRemoteConfigNetWorkParam::shareInstance() {
  // The once flag and the record belong to the current library context, not to a function static,
  // so another context has a record of its own.
  internal::RemoteConfigRequests& shared = LibraryContext::current().remoteConfigRequests();
  return internal::madeOnce(shared.paramOnce, shared.param,
                            [] { return std::make_unique<OLRemoteConfigNetWorkParam>(); });
}

OLRemoteConfigNetWorkParam::OLRemoteConfigNetWorkParam() { getNewestParam(); }

void OLRemoteConfigNetWorkParam::getNewestParam() {
  const device::Description device = LibraryContext::current().device().currentDescription();
  // Everything is gathered before the lock is taken, so no other component is called while the
  // mutex is held. Sizes are stored in pixels: 375 by 667 points at scale 2 become 750 by 1334,
  // and a fraction is cut off.
  Fields fresh{
      .olid = OLConfigure::olidString(),
      .appkey = OLConfigureCache::sharedInstance().appkey(),
      .appVersion = OLUtils::appShortVersionString(),
      .sdkVersion = OLRemoteConfigUtility::sdkVersion(),
      .channel = "App Store",
      .osVersion = OLUtils::osVersionString(),
      .brand = "apple",
      .deviceModel = OLUtils::deviceModelString(),
      .language = OLUtils::languageString(),
      .resolutionWidth = pixels(device.screenSize.width, device.screenScale),
      .resolutionHeight = pixels(device.screenSize.height, device.screenScale),
      .country = OLUtils::countryString(),
  };
  setFields(std::move(fresh));
}

nlohmann::json OLRemoteConfigNetWorkParam::param() const {
  // One copy taken under the lock, so a refresh on another thread cannot mix old and new values in
  // the object.
  const Fields now = fields();
  nlohmann::json object = {
      {"appVersion", now.appVersion},
      {"channel", now.channel},
      {"osVersion", now.osVersion},
      {"brand", now.brand},
      {"deviceModel", now.deviceModel},
      {"language", now.language},
      {"resolutionWidth", now.resolutionWidth},
      {"resolutionHeight", now.resolutionHeight},
      {"dateTime", OLUtils::UTCIntervalMS()},
      {"installDatetime", OLRemoteConfigUtility::installDatetime()},
      {"sdkVersion", OLRemoteConfigUtility::sdkVersion()},
  };
  if (now.olid) object["olid"] = *now.olid;
  if (now.appkey) object["appkey"] = *now.appkey;
  return object;
}

OLRemoteConfigNetWorkParam::Fields OLRemoteConfigNetWorkParam::fields() const {
  std::lock_guard lock(mutex_);
  return fields_;
}

void OLRemoteConfigNetWorkParam::setFields(Fields fields) {
  std::lock_guard lock(mutex_);
  fields_ = std::move(fields);
}

}  // namespace olcommon
