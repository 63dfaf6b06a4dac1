// The Wi-Fi records, the interface records and the Wi-Fi history under "OLWValue".

#include <set>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLInternalUtil.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "platform/device/Connection.h"
#include "platform/device/Device.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/network/CaptiveNetwork.h"

namespace olcommon {
namespace {

// The text under `key` of the first interface that has joined a network; empty without one.
std::string currentNetworkText(const char* key) {
  for (const std::string& interfaceName : network::copySupportedInterfaces()) {
    const nlohmann::json info = network::copyCurrentNetworkInfo(interfaceName);
    if (!info.is_object() || info.empty()) continue;
    auto value = info.find(key);
    if (value != info.end() && value->is_string()) return value->get<std::string>();
    return {};
  }
  return {};
}

bool isProbedInterface(const std::string& name) { return name == "en0" || name == "pdp_ip0"; }

// The stored history's archive bytes, when "OLWValue" holds data.
std::optional<std::string> storedHistoryData() {
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(internal::kWifiValueKey);
  if (!stored || !stored->is_binary()) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = stored->get_binary();
  return std::string(bytes.begin(), bytes.end());
}

void storeHistory(const nlohmann::json& records) {
  const std::string archive = foundation::archivedData(records);
  OLConfigureCache::setObject(nlohmann::json::binary(std::vector<std::uint8_t>(archive.begin(), archive.end())),
                              internal::kWifiValueKey);
}

}  // namespace

nlohmann::json OLInternalUtil::getwinfo() {
  return {{"bssid", getWifiBSSID()}, {"ssid", getWifiSSID()},     {"rssi", 0},
          {"sta", 0u},               {"i_winfo", getWifiInfo()}, {"ts", OLUtils::UTCIntervalMS()}};
}

std::string OLInternalUtil::getWifiBSSID() { return currentNetworkText("BSSID"); }

std::string OLInternalUtil::getWifiSSID() { return currentNetworkText("SSID"); }

nlohmann::json OLInternalUtil::getWifiInfo() {
  return interfaceRecords(LibraryContext::current().device().connection().interfaces());
}

nlohmann::json OLInternalUtil::interfaceRecords(const std::vector<device::InterfaceAddress>& addresses) {
  using Family = device::InterfaceAddress::Family;
  nlohmann::json records = nlohmann::json::array();
  for (const device::InterfaceAddress& address : addresses) {
    const bool ipv4 = address.family == Family::ipv4;
    if (!isProbedInterface(address.name) || (!ipv4 && address.family != Family::ipv6)) continue;
    nlohmann::json record = {{"i_ip", address.address}, {"i_nm", address.netmask}, {"i_if", address.name}};
    if (!ipv4) {
      record["i_bc"] = "";
    } else if (address.broadcast) {
      record["i_bc"] = *address.broadcast;
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<nlohmann::json> OLInternalUtil::Value3() {
  if (!OLConfigManager::isValidField("inner_winfo")) return std::nullopt;
  return getwinfoValue();
}

nlohmann::json OLInternalUtil::getwinfoValue() {
  if (std::optional<std::string> data = storedHistoryData()) {
    std::optional<nlohmann::json> history = foundation::unarchivedObject(*data);
    if (history && history->is_array()) return {{"wl", *history}};
    return nlohmann::json::object();
  }
  return {{"wl", nlohmann::json::array({getwinfo()})}};
}

void OLInternalUtil::networkchange() {
  std::optional<std::string> data = storedHistoryData();
  if (!data) {
    storeHistory(nlohmann::json::array({getwinfo()}));
    return;
  }
  std::optional<nlohmann::json> history = foundation::unarchivedObject(*data);
  if (!history || !history->is_array()) return;
  std::set<std::string> seen;
  for (const nlohmann::json& record : *history) {
    if (!record.is_object()) continue;
    auto bssid = record.find("bssid");
    if (bssid != record.end() && bssid->is_string() && !bssid->get_ref<const std::string&>().empty()) {
      seen.insert(bssid->get<std::string>());
    }
  }
  nlohmann::json fresh = getwinfo();
  const std::string bssid = fresh["bssid"].get<std::string>();
  if (!bssid.empty() && !seen.contains(bssid)) history->push_back(std::move(fresh));
  storeHistory(*history);
}

}  // namespace olcommon
