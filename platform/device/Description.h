#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace device {

enum class Idiom { phone, pad };
enum class Appearance { light, dark };
// Raw values as the platform numbers them.
enum class BatteryState { unknown = 0, unplugged = 1, charging = 2, full = 3 };
enum class ConnectionKind { none, wifi, cellular };

struct Size {
  double width = 0;
  double height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The mobile operator of the device's SIM.
struct Carrier {
  std::string name = "中国移动";
  std::string mobileCountryCode = "460";
  std::string mobileNetworkCode = "00";
  std::string radioAccessTechnology = "CTRadioAccessTechnologyLTE";

  friend bool operator==(const Carrier&, const Carrier&) = default;
};

// What the device's location service answers: nothing (location services off), a fix, or a
// failure to find one.
struct LocationSetting {
  enum class State { off, fix, failure };
  State state = State::off;
  double latitude = 0;   // degrees, -90 to 90; a fix only
  double longitude = 0;  // degrees, -180 to 180; a fix only

  static LocationSetting fixAt(double latitude, double longitude) { return {State::fix, latitude, longitude}; }
  // Whether the degrees are finite and within their ranges.
  static bool isValidFix(double latitude, double longitude);

  friend bool operator==(const LocationSetting&, const LocationSetting&) = default;
};

// What kind of device this is. Persisted in the data root so that a relaunch sees the same device.
struct Description {
  std::string osVersion = "17.4";
  Idiom idiom = Idiom::phone;
  Size screenSize{390, 844};
  double screenScale = 3;
  EdgeInsets safeAreaInsets{47, 0, 34, 0};
  Appearance appearance = Appearance::light;
  std::string languageCode = "zh-Hans";
  std::string regionCode = "CN";
  bool hasAppGroupContainer = true;

  // The "hw.machine" code of a phone or iPad, never a simulator's, and the model name.
  std::string machine = "iPhone16,2";
  std::string model = "iPhone";
  int timeZoneSecondsFromGMT = 8 * 3600;
  std::vector<std::string> preferredLanguages = {"zh-Hans-CN"};
  // Level from 0 to 1.
  double batteryLevel = 0.8;
  BatteryState batteryState = BatteryState::unplugged;
  std::optional<Carrier> carrier = Carrier();
  // Made when the device is first opened; the vendor identifier is made anew when the app is
  // removed.
  std::string advertisingIdentifier;
  std::string vendorIdentifier;
  std::string processName = "Brenvik";
  // The name the owner gave the device; may be empty.
  std::string name = "Ada's iPhone";
  ConnectionKind connection = ConnectionKind::wifi;
  // The Wi-Fi network the device joins when its connection is Wi-Fi. The BSSID is six hexadecimal
  // bytes separated by ":", or empty.
  std::string wifiSSID = "Lindqvist-5G";
  std::string wifiBSSID = "a4:5e:60:c1:2b:7f";
  LocationSetting location;
  // Frameworks under /System/Library/Frameworks that code may load by path.
  std::vector<std::string> systemFrameworks = {"AdSupport.framework", "CoreTelephony.framework",
                                               "CoreLocation.framework"};

  friend bool operator==(const Description&, const Description&) = default;
};

nlohmann::json toJson(const Description& description);
// Fields that are missing or unusable keep their defaults (identifiers that are not UUIDs stay
// empty, to be made when the device opens).
Description descriptionFromJson(const nlohmann::json& json);

// "xx:xx:xx:xx:xx:xx" with one or two hexadecimal digits per byte, as the platform writes a BSSID.
bool isBSSIDText(std::string_view text);

// Whether `machine` is a phone's or an iPad's "hw.machine" code, such as "iPhone16,2" or "iPad13,4".
bool isDeviceMachineCode(std::string_view machine);

const char* connectionKindName(ConnectionKind kind);
// "none", "wifi" or "cellular".
std::optional<ConnectionKind> connectionKindNamed(std::string_view name);

}  // namespace device
