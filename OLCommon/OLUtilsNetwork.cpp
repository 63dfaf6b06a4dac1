// Network state, the mobile operator and the local address.

#include <set>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/device/Device.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

// Works out the kind of network from the names of the device's interfaces, and the operator's
// details from the telephony framework. The telephony object is made once, by name at run time,
// and the radio type, carrier name and operator codes are read from it by reflection. Interfaces
// are read anew on each call, so a change of network shows at once.
constexpr std::string_view kRadioTechnologyPrefix = "CTRadioAccessTechnology";

// x86_64 and i386 are processors of a Mac, so a device that reports one of them is a simulator.
bool isSimulator(const device::Device& device) {
  const std::string machine = device.sysctlValue("hw.machine").value_or("");
  return device.currentDescription().model == "iPhone Simulator" || machine == "x86_64" || machine == "i386";
}

std::string textOf(const objc::Value& value) { return value.text().value_or(""); }

std::shared_ptr<objc::Object> cellularProvider() {
  return OLUtils::reflectObject(OLUtils::CTTelephonyNetworkInfoObject(), "subscriberCellularProvider").object();
}

}  // namespace

// Gives 1 for Wi-Fi, 2 for cellular and 0 for neither. en0 is tested first, so Wi-Fi wins when
// both interfaces have addresses.
int OLUtils::accessStatus() {
  const device::Device& device = LibraryContext::current().device();
  // A simulator uses the network of its host, so it counts as Wi-Fi whatever its interfaces are
  // called.
  if (isSimulator(device)) return 1;
  std::set<std::string> names;
  for (const device::InterfaceAddress& address : device.connection().interfaces()) {
    if (!address.loopback) names.insert(address.name);
  }
  if (names.contains("en0")) return 1;
  if (names.contains("pdp_ip0")) return 2;
  return 0;
}

std::string OLUtils::accessString() {
  switch (accessStatus()) {
    case 1:
      return "WiFi";
    case 2:
      return "CellNetwork";
    default:
      return {};
  }
}

std::shared_ptr<objc::Object> OLUtils::CTTelephonyNetworkInfoObject() {
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  std::call_once(caches.telephonyOnce, [&] {
    // Leaving the lambda early still counts as done, so a missing framework or class isn't tried
    // again.
    if (!loadSysFramework("CoreTelephony.framework")) return;
    if (auto networkInfo = objc::lookUpClass("CTTelephonyNetworkInfo")) caches.telephonyInfo = networkInfo->makeInstance();
  });
  return caches.telephonyInfo;
}

std::string OLUtils::accessSubType() {
  const std::string technology = textOf(reflectObject(CTTelephonyNetworkInfoObject(), "currentRadioAccessTechnology"));
  // The prefix has 23 characters: "CTRadioAccessTechnologyLTE" gives "LTE", while the bare prefix,
  // other text or none at all gives "unknown".
  if (technology.size() <= kRadioTechnologyPrefix.size() || !technology.starts_with(kRadioTechnologyPrefix)) {
    return "unknown";
  }
  return technology.substr(kRadioTechnologyPrefix.size());
}

std::string OLUtils::carrierString() { return textOf(reflectObject(cellularProvider(), "carrierName")); }

// Kept as text because leading zeros count: "00" is not "0".
std::string OLUtils::mncString() { return textOf(reflectObject(cellularProvider(), "mobileNetworkCode")); }

std::string OLUtils::mccString() { return textOf(reflectObject(cellularProvider(), "mobileCountryCode")); }

// An absent value means that the field is switched off; empty text means that en0 has no IPv4
// address, as on a cellular connection.
std::optional<std::string> OLUtils::localIPString() {
  if (!OLConfigManager::isValidField("inner_winfo")) return std::nullopt;
  for (const device::InterfaceAddress& address : LibraryContext::current().device().connection().interfaces()) {
    // An IPv6 address on en0 is passed over and the search goes on.
    if (address.name == "en0" && address.family == device::InterfaceAddress::Family::ipv4) return address.address;
  }
  return std::string();
}

}  // namespace olcommon
