#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace device {
struct InterfaceAddress;
}
namespace objc {
class Object;
}
namespace ui {
class GestureRecognizer;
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
class OLInternalUtil : public std::enable_shared_from_this<OLInternalUtil> {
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

  // Dotted IPv4 and standard IPv6 text of an address; empty when it cannot be written.
  static std::string formatIPV4Address(const in_addr& address);
  static std::string formatIPV6Address(const in6_addr& address);

  // Offered without callers in the app. Main thread: attaches the tap recognizer, whose action is
  // connectGestureRecognized, to the key window (nothing without one).
  void appActivate();
  // Keeps the time of a tap, in milliseconds since 1970.
  void connectGestureRecognized();
  std::vector<std::uint64_t> muttaparray() const;
  std::shared_ptr<ui::GestureRecognizer> testTapRecognizer() const;

  // A motion manager reached only by selector names; what it does not answer reads as NO or zero.
  struct RotationRate {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const RotationRate&, const RotationRate&) = default;
  };
  static bool isGAvailable(const std::shared_ptr<objc::Object>& manager);           // "isGyroAvailable"
  static void stopGyroUpdates(const std::shared_ptr<objc::Object>& manager);        // "stopGyroUpdates"
  static void setObj(const std::shared_ptr<objc::Object>& manager, double interval);  // "setGyroUpdateInterval:"
  // "rotationRate", answered as {"x", "y", "z"}.
  static RotationRate getrotationRateWithObj(const std::shared_ptr<objc::Object>& manager);

 private:
  std::shared_ptr<void> reachabilityObserver_;
  mutable std::mutex tapMutex_;
  std::vector<std::uint64_t> muttaparray_;                      // guarded by tapMutex_
  std::shared_ptr<ui::GestureRecognizer> testTapRecognizer_;  // guarded by tapMutex_
};

}  // namespace olcommon
