#include "platform/network/CaptiveNetwork.h"

#include <memory>

#include "platform/device/Device.h"

namespace network {
namespace {

constexpr const char* kWifiInterface = "en0";

}  // namespace

std::vector<std::string> copySupportedInterfaces() { return {kWifiInterface}; }

nlohmann::json copyCurrentNetworkInfo(std::string_view interfaceName) {
  nlohmann::json info = nlohmann::json::object();
  if (interfaceName != kWifiInterface) return info;
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  if (!device || device->connection().kind() != device::ConnectionKind::wifi) return info;
  const device::Description facts = device->currentDescription();
  if (facts.wifiSSID.empty()) return info;
  info["SSID"] = facts.wifiSSID;
  info["BSSID"] = facts.wifiBSSID;
  return info;
}

}  // namespace network
