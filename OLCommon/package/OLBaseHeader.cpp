// The base header: what every envelope says about the device and the app once activated.

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/internal/ModuleNames.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/internal/CachedWire.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

constexpr const char* kInnerSdkVersion = "1.2.0";

// An empty value leaves the key out, so the receiver does not get an empty text.
void setNonEmpty(nlohmann::json& header, const char* key, const std::string& value) {
  if (!value.empty()) header[key] = value;
}

// The value keeps the JSON kind it was cached with, so a number stays a number. A key that was not
// stored yet is left out.
void setStored(nlohmann::json& header, const char* key, const char* cacheKey) {
  if (std::optional<nlohmann::json> value = OLConfigureCache::objectWithKey(cacheKey)) header[key] = *value;
}

// Translates the network kind into the words used in the header. Any other text, also an empty
// one, becomes "unknown".
std::string accessName() {
  const std::string access = OLUtils::accessString();
  if (access == "WiFi") return "wifi";
  if (access == "CellNetwork") return "2G/3G";
  return "unknown";
}

// Requires `header` to be a JSON object. Keys assigned directly are present even when their value
// is empty; those set through setNonEmpty, the local address and "mccmnc" appear only when there
// is something to say.
void addDeviceFacts(nlohmann::json& header) {
  header["appkey"] = OLUtils::appkey();
  header["package_name"] = OLUtils::appPackageNameString();
  header["sdk_type"] = "IOS";
  header["com_ver"] = kLibraryVersion;
  header["i_sdk_v"] = kInnerSdkVersion;
  setNonEmpty(header, "channel", OLConfigureCache::sharedInstance().channel());
  header["device_id"] = OLUtils::openUDIDString();
  header["device_model"] = OLUtils::deviceModelString();
  header["os"] = OLUtils::osString();
  header["os_version"] = OLUtils::osVersionString();
  header["is_jailbroken"] = OLUtils::isDeviceJailBreak() ? "YES" : "NO";
  header["resolution"] = OLUtils::resolutionString();
  header["mc"] = OLUtils::deviceMacAddressString();
  header["app_version"] = OLUtils::appShortVersionString();
  header["app_b_v"] = OLUtils::appBundleVersionString();
  setNonEmpty(header, "devicetoken", OLUtils::deviceToken());
  header["access"] = accessName();
  header["access_subtype"] = OLUtils::accessSubType();
  header["timezone"] = OLUtils::timezone();
  header["language"] = OLUtils::languageString();
  header["country"] = OLUtils::countryString();
  header["carrier"] = OLUtils::carrierString();
  header["display_name"] = OLUtils::appDisplayNameString();
  if (std::optional<std::string> localIP = OLUtils::localIPString()) header["local_ip"] = *localIP;
  const std::string mcc = OLUtils::mccString();
  const std::string mnc = OLUtils::mncString();
  // The two codes are joined without a separator, "460" and "00" giving "46000", so one half alone
  // could not be told from a full value and is left out.
  if (!mcc.empty() && !mnc.empty()) header["mccmnc"] = mcc + mnc;
}

// Adds what the library has stored or worked out itself. It runs after addDeviceFacts, and its
// last step may replace keys set by either function.
void addLibraryFacts(nlohmann::json& header) {
  // Read once, so that "olid" and "imprint" below describe the same stored bytes even if an upload
  // thread stores a new imprint meanwhile.
  const std::optional<std::string> imprint = internal::cachedData(internal::kImprintKey);
  setNonEmpty(header, "olid", imprint ? OLBuildPayload::imprintWithData(*imprint, "olid").value_or("") : "");
  setNonEmpty(header, "kid", OLBuildPayload::saveOLKid());
  // Found by name at run time, so the library does not need that class to be linked. Without the
  // class, or without a text as its answer, "vantel_ver" is left out.
  if (objc::lookUpClass(internal::kTestingClass)) {
    if (std::optional<std::string> version = OLUtils::performClass(internal::kTestingClass, "getTeskolVersion").text()) {
      header["vantel_ver"] = *version;
    }
  }
  setStored(header, "successful_requests", internal::kSuccessfulRequestsKey);
  setStored(header, "failed_requests", internal::kFailedRequestsKey);
  setStored(header, "req_time", internal::kLastRequestSpentKey);
  if (std::optional<std::string> tracking = internal::cachedData(internal::kIdTrackingKey)) {
    // Base64 because JSON text cannot hold raw bytes.
    header["id_tracking"] = OLUtils::encodeBase64(*tracking);
  }
  // An imprint goes into the header only when its checksum holds. What is encoded is the stored
  // bytes, not a second encoding of the decoded object.
  if (imprint && OLBuildPayload::validateImprintChecksum(internal::decodedWire<OLTImprint>(*imprint))) {
    header["imprint"] = OLUtils::encodeBase64(*imprint);
  }
  setNonEmpty(header, "module", OLUtils::componentFlags());
  OLConfigureCache& cache = OLConfigureCache::sharedInstance();
  // Must come before moduleVer() is read, so that the version map in the header includes "i_ver".
  cache.setModuleVersion("i_ver", kInnerSdkVersion);
  header["module_ver"] = cache.moduleVer();
  header["wrapper_type"] = cache.wraperType();
  header["wrapper_version"] = cache.wraperVersion();
  header["com_type"] = 0;
  std::optional<nlohmann::json> zidData = OLConfigureCache::objectWithKey(internal::kZidDataKey);
  // Merged last, so its entries win over keys of the same name above. The kind is checked first
  // because update() throws when given anything but an object.
  if (zidData && zidData->is_object()) header.update(*zidData);
}

}  // namespace

void OLBuildPayload::buildBaseheader(nlohmann::json& header) {
  // The reset comes before the activation check, so a header that is used again does not keep
  // values from an earlier call.
  header = nlohmann::json::object();
  if (!internal::isActivated()) return;
  addDeviceFacts(header);
  addLibraryFacts(header);
}

}  // namespace olcommon
