#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/objc/Value.h"

namespace objc {
class Class;
class Object;
}  // namespace objc

namespace olcommon {

// A class or an instance to call by selector name.
using ReflectionTarget = std::variant<std::shared_ptr<const objc::Class>, std::shared_ptr<objc::Object>>;

// The library's shared helpers: device, network and application facts of the current device,
// time, text tests, digests, Base64, URL coding, JSON, AES-128-CBC, deflate, calls to optional
// classes by name and the module flags. Values that are not available are the empty string.
// Identifiers and probes that a data-collection switch covers (OLConfigManager) answer the empty
// string while the server has switched them off. Any thread.
class OLUtils {
 public:
  OLUtils() = delete;

  // Device and application.
  static std::string appkey();
  static std::string osString();
  static std::string osVersionString();
  static std::string countryString();
  static std::string languageString();
  static int timezone();  // whole hours from GMT
  static std::string timezoneString();
  static std::string dateString();  // today on the device, "yyyy-MM-dd"
  // The stored push token as 64 lower-case hex digits; empty, after an error line, when it is
  // shorter than 32 bytes.
  static std::string deviceToken();
  static std::string halvexid();
  static std::string openUDIDString();
  static std::string idfa();
  static std::string olfa();
  static std::string idfv();
  static std::string deviceMacAddressString();
  static std::string deviceModelString();  // "hw.machine"
  static std::string resolutionString();   // pixels, height first: "2532*1170"
  static bool isDeviceJailBreak();
  static std::string deviceJailBreakString();
  static bool isPad();
  // {"le": level in percent, "st": 0 unplugged, 1 charging, 2 full, -1 unknown, "ts": UTCIntervalMS}.
  static nlohmann::json batteryInfo();
  // 1 Wi-Fi (or a simulator), 2 cellular, 0 no network, from the interfaces that have addresses.
  static int accessStatus();
  static std::string accessString();  // "WiFi", "CellNetwork" or empty
  // The telephony information object, made once when its framework loads; nullptr otherwise.
  static std::shared_ptr<objc::Object> CTTelephonyNetworkInfoObject();
  static std::string accessSubType();  // "LTE"; "unknown" when there is none
  static std::string carrierString();
  static std::string mncString();
  static std::string mccString();
  static std::string appPackageNameString();
  static std::string appDisplayNameString();
  static std::string appBundleVersionString();
  static std::string appShortVersionString();
  static std::string realAppDisplayNameString();
  static std::string processName();
  // Nothing while the server has switched the field off; else the IPv4 address of "en0", or empty.
  static std::optional<std::string> localIPString();
  static bool isDebugging() { return false; }

  // Time and text.
  static std::uint64_t UTCIntervalMS();
  static double durationNowWith1970TimeInterval(double seconds);
  // True only for a JSON string with characters left after trimming white space and line breaks.
  static bool notEmptyString(const nlohmann::json& value);
  static bool isEmptyString(const nlohmann::json& value) { return !notEmptyString(value); }
  // The longest prefix of whole characters whose UTF-8 fits `bytesLength`; `s` itself when the
  // limit is not positive.
  static std::string getString(std::string_view s, int bytesLength);
  static std::string bytesToHexString(std::string_view bytes);

  // Coding and crypto. Bytes travel in std::string.
  static std::string md5(std::string_view text);  // 32 upper-case hex digits; empty for empty text
  static std::string md5DataWithData(std::string_view bytes);  // the 16 digest bytes
  static std::array<std::uint8_t, 16> md5BytesWithString(std::string_view text);
  static std::string urlEncode(std::string_view text);
  static std::string urlDecode(std::string_view text);
  // Compact JSON of an array or object; nothing for null or what JSON cannot hold.
  static std::optional<std::string> JSONFragment(const nlohmann::json& object);
  // The array or object of a JSON text; nothing for an empty text or a parse error.
  static std::optional<nlohmann::json> JSONValue(std::string_view text);
  static std::string encodeBase64(std::string_view bytes);
  // Characters outside the alphabet are skipped; nothing when the rest cannot be decoded.
  static std::optional<std::string> decodeBase64(std::string_view text);
  // AES-128-CBC with PKCS#7 padding and the library's fixed initialisation vector. Nothing for a
  // key that is not exactly 16 bytes, or for ciphertext of a wrong length or padding.
  static std::optional<std::string> AES128EncryptData(std::string_view data, std::string_view key);
  static std::optional<std::string> AES128DecryptData(std::string_view data, std::string_view key);
  static std::optional<std::string> deflatedData(std::string_view source);
  // `prefix` followed by the zlib stream of `source` at `level` (-1 the default level).
  static std::optional<std::string> deflatedDataPrefixedWith(std::string_view prefix, int level,
                                                             std::string_view source);

  // Calls by name. Each does nothing and answers nil or false when the class, the target or the
  // selector is missing, or when the call throws (which is logged).
  static objc::Value performClass(std::string_view className, std::string_view selector,
                                  const objc::Value& object = {});
  // With the first `paramsCount` of `params`.
  static objc::Value reflectClass(std::string_view className, std::string_view selector,
                                  const objc::Arguments& params, std::size_t paramsCount);
  static bool loadSysFramework(std::string_view name);
  // Every argument must be set (not nil).
  static objc::Value reflectObject(const std::shared_ptr<objc::Object>& object, std::string_view selector,
                                   const objc::Arguments& arguments = {});
  // Calls with the arguments as given (nil ones stay nil) and copies the answer to `returnValue`.
  static void invoke(const ReflectionTarget& target, std::string_view selector, const objc::Arguments& arguments,
                     objc::Value* returnValue = nullptr);

  // The letters of the optional modules found at start-up.
  static void appendComponentFlag(std::string_view flag);
  static std::string componentFlags();
};

}  // namespace olcommon
