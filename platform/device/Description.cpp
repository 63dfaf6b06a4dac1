#include "platform/device/Description.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "platform/foundation/EnumNames.h"
#include "platform/foundation/UUID.h"

namespace device {
namespace {

using nlohmann::json;

using foundation::nameOf;
using foundation::valueNamed;

constexpr foundation::EnumNames<BatteryState, 4> kBatteryStates = {{
    {BatteryState::unknown, "unknown"},
    {BatteryState::unplugged, "unplugged"},
    {BatteryState::charging, "charging"},
    {BatteryState::full, "full"},
}};

constexpr foundation::EnumNames<ConnectionKind, 3> kConnectionKinds = {{
    {ConnectionKind::none, "none"},
    {ConnectionKind::wifi, "wifi"},
    {ConnectionKind::cellular, "cellular"},
}};

constexpr size_t kMaxSSIDBytes = 32;

// "off", "fail", or {"latitude": ..., "longitude": ...}.
json locationToJson(const LocationSetting& location) {
  switch (location.state) {
    case LocationSetting::State::off: return "off";
    case LocationSetting::State::failure: return "fail";
    case LocationSetting::State::fix: break;
  }
  return {{"latitude", location.latitude}, {"longitude", location.longitude}};
}

std::optional<LocationSetting> locationFromJson(const json& j) {
  if (j == "off") return LocationSetting{};
  if (j == "fail") return LocationSetting{LocationSetting::State::failure};
  if (!j.is_object()) return std::nullopt;
  auto latitude = j.find("latitude"), longitude = j.find("longitude");
  if (latitude == j.end() || longitude == j.end() || !latitude->is_number() || !longitude->is_number()) {
    return std::nullopt;
  }
  const double lat = latitude->get<double>(), lng = longitude->get<double>();
  if (!LocationSetting::isValidFix(lat, lng)) return std::nullopt;
  return LocationSetting::fixAt(lat, lng);
}

json carrierToJson(const std::optional<Carrier>& carrier) {
  if (!carrier) return nullptr;
  return {{"name", carrier->name},
          {"mobileCountryCode", carrier->mobileCountryCode},
          {"mobileNetworkCode", carrier->mobileNetworkCode},
          {"radioAccessTechnology", carrier->radioAccessTechnology}};
}

// Reads `key` of `j` into `out` when it is there and of the right type.
class Reader {
 public:
  explicit Reader(const json& j) : j_(j) {}
  template <typename T>
  bool get(const char* key, T& out) const {
    auto it = j_.find(key);
    if (it == j_.end()) return false;
    try {
      T value = it->get<T>();
      out = std::move(value);
      return true;
    } catch (const json::exception&) {
      return false;
    }
  }

 private:
  const json& j_;
};

}  // namespace

json toJson(const Description& d) {
  return {{"osVersion", d.osVersion},
          {"idiom", d.idiom == Idiom::pad ? "pad" : "phone"},
          {"screenSize", {d.screenSize.width, d.screenSize.height}},
          {"screenScale", d.screenScale},
          {"safeAreaInsets",
           {d.safeAreaInsets.top, d.safeAreaInsets.left, d.safeAreaInsets.bottom, d.safeAreaInsets.right}},
          {"appearance", d.appearance == Appearance::dark ? "dark" : "light"},
          {"languageCode", d.languageCode},
          {"regionCode", d.regionCode},
          {"hasAppGroupContainer", d.hasAppGroupContainer},
          {"machine", d.machine},
          {"model", d.model},
          {"timeZoneSecondsFromGMT", d.timeZoneSecondsFromGMT},
          {"preferredLanguages", d.preferredLanguages},
          {"batteryLevel", d.batteryLevel},
          {"batteryState", nameOf(kBatteryStates, d.batteryState)},
          {"carrier", carrierToJson(d.carrier)},
          {"advertisingIdentifier", d.advertisingIdentifier},
          {"vendorIdentifier", d.vendorIdentifier},
          {"processName", d.processName},
          {"name", d.name},
          {"connection", connectionKindName(d.connection)},
          {"wifiSSID", d.wifiSSID},
          {"wifiBSSID", d.wifiBSSID},
          {"location", locationToJson(d.location)},
          {"systemFrameworks", d.systemFrameworks}};
}

Description descriptionFromJson(const json& j) {
  Description d;
  if (!j.is_object()) return d;
  Reader in(j);
  std::string idiom, appearance, machine, batteryState, connection, advertisingIdentifier, vendorIdentifier, ssid, bssid;
  std::vector<double> size, insets;
  double batteryLevel = -1;
  in.get("osVersion", d.osVersion);
  in.get("idiom", idiom);
  in.get("screenSize", size);
  in.get("screenScale", d.screenScale);
  in.get("safeAreaInsets", insets);
  in.get("appearance", appearance);
  in.get("languageCode", d.languageCode);
  in.get("regionCode", d.regionCode);
  in.get("hasAppGroupContainer", d.hasAppGroupContainer);
  in.get("machine", machine);
  in.get("model", d.model);
  in.get("timeZoneSecondsFromGMT", d.timeZoneSecondsFromGMT);
  in.get("preferredLanguages", d.preferredLanguages);
  in.get("batteryLevel", batteryLevel);
  in.get("batteryState", batteryState);
  in.get("advertisingIdentifier", advertisingIdentifier);
  in.get("vendorIdentifier", vendorIdentifier);
  in.get("processName", d.processName);
  in.get("name", d.name);
  in.get("connection", connection);
  if (in.get("wifiSSID", ssid) && ssid.size() <= kMaxSSIDBytes) d.wifiSSID = ssid;
  if (in.get("wifiBSSID", bssid) && (bssid.empty() || isBSSIDText(bssid))) d.wifiBSSID = bssid;
  if (auto location = j.find("location"); location != j.end()) {
    d.location = locationFromJson(*location).value_or(d.location);
  }
  in.get("systemFrameworks", d.systemFrameworks);
  if (idiom == "pad") d.idiom = Idiom::pad;
  if (appearance == "dark") d.appearance = Appearance::dark;
  if (size.size() == 2) d.screenSize = {size[0], size[1]};
  if (insets.size() == 4) d.safeAreaInsets = {insets[0], insets[1], insets[2], insets[3]};
  if (isDeviceMachineCode(machine)) d.machine = machine;
  if (foundation::isUUIDString(advertisingIdentifier)) d.advertisingIdentifier = advertisingIdentifier;
  if (foundation::isUUIDString(vendorIdentifier)) d.vendorIdentifier = vendorIdentifier;
  if (batteryLevel >= 0 && batteryLevel <= 1) d.batteryLevel = batteryLevel;
  d.batteryState = valueNamed(kBatteryStates, batteryState).value_or(d.batteryState);
  d.connection = connectionKindNamed(connection).value_or(d.connection);
  if (auto carrier = j.find("carrier"); carrier != j.end()) {
    if (carrier->is_null()) {
      d.carrier.reset();
    } else if (carrier->is_object()) {
      Reader fields(*carrier);
      Carrier read;
      fields.get("name", read.name);
      fields.get("mobileCountryCode", read.mobileCountryCode);
      fields.get("mobileNetworkCode", read.mobileNetworkCode);
      fields.get("radioAccessTechnology", read.radioAccessTechnology);
      d.carrier = read;
    }
  }
  return d;
}

bool LocationSetting::isValidFix(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 &&
         std::abs(longitude) <= 180;
}

bool isBSSIDText(std::string_view text) {
  int bytes = 0;
  while (true) {
    size_t digits = 0;
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits == 0 || digits > 2) return false;
    ++bytes;
    text.remove_prefix(digits);
    if (text.empty()) return bytes == 6;
    if (text.front() != ':') return false;
    text.remove_prefix(1);
  }
}

bool isDeviceMachineCode(std::string_view machine) {
  for (std::string_view family : {"iPhone", "iPad"}) {
    if (!machine.starts_with(family)) continue;
    std::string_view numbers = machine.substr(family.size());
    const size_t comma = numbers.find(',');
    auto allDigits = [](std::string_view part) {
      if (part.empty()) return false;
      for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      }
      return true;
    };
    return comma != std::string_view::npos && allDigits(numbers.substr(0, comma)) &&
           allDigits(numbers.substr(comma + 1));
  }
  return false;
}

const char* connectionKindName(ConnectionKind kind) { return nameOf(kConnectionKinds, kind); }

std::optional<ConnectionKind> connectionKindNamed(std::string_view name) {
  return valueNamed(kConnectionKinds, name);
}

}  // namespace device
