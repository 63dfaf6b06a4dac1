#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace device {
struct InterfaceAddress;
}

namespace olcommon {

class LibraryContext;

// The device-information blocks of the one-time device envelope ("inner"): disk, system, Wi-Fi,
// memory and last location, each a dictionary whose "ts" is the current time in milliseconds.
// Facts come from the device (name, interfaces, Wi-Fi network, sandbox) and from Linux (statvfs,
// sysinfo, the kernel's process files); a fact that cannot be read is 0 (or -1 for the debugger).
//
// The shared instance, once made, keeps a history of the Wi-Fi networks seen under "OLWValue":
// each reachability change adds the current network when its BSSID is new. The class functions
// need no instance. Any thread.
class OLInternalUtil {
 public:
  explicit OLInternalUtil(std::weak_ptr<LibraryContext> library);
  ~OLInternalUtil();
  OLInternalUtil(const OLInternalUtil&) = delete;
  OLInternalUtil& operator=(const OLInternalUtil&) = delete;

  // Made once per library; from then on it follows reachability changes.
  static OLInternalUtil& sharedInstance();

  // {"t": total bytes, "f": free bytes, "ts"} of the file system that holds the sandbox.
  static nlohmann::json Value1();
  // The system block: "tf", "s_fs", "st", "st_usec", "hn", "ts", "i_homd", "i_boud", "i_simu",
  // "i_debu", "i_disp".
  static nlohmann::json Value2();
  // The Wi-Fi block {"wl": [records]}; nothing while the server has switched "inner_winfo" off.
  static std::optional<nlohmann::json> Value3();
  // {"t": physical memory, "f": free and inactive memory, "ts"}, in bytes.
  static nlohmann::json Value4();
  // The hash of the device's name (OLUtils md5), empty when the device has no name.
  static std::string Value7();
  // The last location fix; nothing while the server has switched "inner_lbs" off; an empty
  // dictionary when none can be read.
  static std::optional<nlohmann::json> Value8();

  // One Wi-Fi record: "bssid", "ssid", "rssi", "sta", "i_winfo", "ts".
  static nlohmann::json getwinfo();
  // {"wl": the stored history}, or {"wl": [a fresh record]} when none is stored; an empty
  // dictionary when the stored value is data that holds no array.
  static nlohmann::json getwinfoValue();
  // The current Wi-Fi network's BSSID and SSID; empty without one.
  static std::string getWifiBSSID();
  static std::string getWifiSSID();
  // One record per IPv4 or IPv6 address of "en0" and "pdp_ip0" on the device.
  static nlohmann::json getWifiInfo();
  // The same for any list of addresses: other interfaces and families are skipped.
  static nlohmann::json interfaceRecords(const std::vector<device::InterfaceAddress>& addresses);
  static std::uint64_t getTotalDiskSize();
  static std::uint64_t getFreeDiskSize();
  static std::uint32_t getSysFontSize();
  static std::uint64_t getTotalMemeorySize();
  static std::uint64_t getFreeMemeorySize();

  // The history update: appends a fresh record whose BSSID is not yet there.
  void networkchange();

 private:
  std::shared_ptr<void> reachabilityObserver_;
};

}  // namespace olcommon
