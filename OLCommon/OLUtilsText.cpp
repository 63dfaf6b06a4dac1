// Time, text tests, hex, URL coding, JSON and Base64.

#include <chrono>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/Device.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/URLText.h"
#include "platform/foundation/Utf8.h"

namespace olcommon {
namespace {

// Answers -1 for anything but a hex digit, so urlDecode can test both characters before it
// combines them.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Answers -1 outside the standard alphabet. That includes '=', so decodeBase64 skips padding in
// the same way as line breaks.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::uint64_t OLUtils::UTCIntervalMS() {
  const auto sinceEpoch = LibraryContext::current().device().clock().now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

// Negative when the given time lies ahead of the device clock.
double OLUtils::durationNowWith1970TimeInterval(double seconds) {
  return LibraryContext::current().device().clock().secondsSince1970() - seconds;
}

bool OLUtils::notEmptyString(const nlohmann::json& value) {
  // The type is tested first because get_ref throws on a value that is not a string. Text made
  // only of white space counts as empty.
  return value.is_string() && value.get_ref<const std::string&>().find_first_not_of(" \t\r\n\v\f") != std::string::npos;
}

std::string OLUtils::getString(std::string_view s, int bytesLength) {
  // A limit of zero or less means no limit, and the whole text is returned.
  if (bytesLength <= 0 || s.empty()) return std::string(s);
  return std::string(foundation::utf8PrefixWithin(s, static_cast<std::size_t>(bytesLength)));
}

std::string OLUtils::bytesToHexString(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The bytes are read as unsigned: a negative char would shift to a negative index. 0xAF gives
  // the digits at 10 and 15, "af".
  for (unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

std::string OLUtils::urlEncode(std::string_view text) { return foundation::percentEncoded(text); }

std::string OLUtils::urlDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two hex digits after the '%', so a cut-off "%4" or a "%zz" is kept as it stands, and
    // so is '+'. "%41" gives 4 << 4 | 1 = 0x41, "A".
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hexValue(text[i + 1]) << 4 | hexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  // Repaired only once everything is decoded, since one character may be spread over several
  // escapes.
  return foundation::repairUtf8(decoded);
}

std::optional<std::string> OLUtils::JSONFragment(const nlohmann::json& object) {
  if (!object.is_object() && !object.is_array()) return std::nullopt;
  // Tested before the serialiser runs, so data nested too deeply never reaches it.
  if (!foundation::JSONSerialization::isWithinMaxDepth(object)) return std::nullopt;
  foundation::Result<std::string> text = foundation::JSONSerialization::dataWithJSONObject(object);
  if (!text) return std::nullopt;
  return std::move(text).value();
}

std::optional<nlohmann::json> OLUtils::JSONValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  foundation::Result<nlohmann::json> value = foundation::JSONSerialization::JSONObjectWithData(text);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

std::string OLUtils::encodeBase64(std::string_view bytes) { return foundation::base64Encoded(bytes); }

std::optional<std::string> OLUtils::decodeBase64(std::string_view text) {
  std::string bytes;
  // Three bytes for each full group and at most two for the rest: 7 characters reserve 7 / 4 * 3 +
  // 2 = 5 bytes.
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int sextets = 0;
  for (char c : text) {
    const int value = base64Value(c);
    if (value < 0) continue;
    group = group << 6 | static_cast<std::uint32_t>(value);
    if (++sextets == 4) {
      // Four sextets make 24 bits, and each cast keeps the low 8 of what was shifted down: "TWFu"
      // gives the bytes of "Man".
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
      sextets = 0;
    }
  }
  // A lone character left over holds no whole byte.
  if (sextets == 1) return std::nullopt;
  // Two sextets hold 12 bits, of which the low 4 are dropped: "TQ" is 19 << 6 | 16 = 1232, and
  // 1232 >> 4 = 77, "M".
  if (sextets == 2) bytes.push_back(static_cast<char>(group >> 4));
  if (sextets == 3) {
    // Three sextets hold 18 bits: the top 8, the next 8, and 2 that are dropped.
    bytes.push_back(static_cast<char>(group >> 10));
    bytes.push_back(static_cast<char>(group >> 2));
  }
  return bytes;
}

}  // namespace olcommon
