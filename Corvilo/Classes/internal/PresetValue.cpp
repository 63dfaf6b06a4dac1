/*
 * Turns a loosely typed JSON value into a text, an integer or a Boolean. A type check guards every
 * read, so null, objects and arrays fall through to an empty text, 0 or false. Floats and texts
 * both reach an integer through clampedInteger, texts after leadingNumber has cut out their
 * number.
 */
#include "Corvilo/Classes/internal/PresetValue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace corvilo::internal {
namespace {

std::int64_t clampedInteger(double number) {
  constexpr double kMin = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  // This rounds up to 2^63, one more than the integer maximum, so the test below must be >=:
  // casting 2^63 itself would be undefined.
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  // NaN fails both comparisons below and would reach the cast.
  if (std::isnan(number)) return 0;
  if (number <= kMin) return std::numeric_limits<std::int64_t>::min();
  if (number >= kMax) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(number);
}

double leadingNumber(std::string_view text) {
  double number = 0;
  // Parsing stops at the first character that does not fit, so "-3.5 days" gives -3.5. The fixed
  // format reads no exponent: "1e300" gives 1.
  std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), number,
                                                  std::chars_format::fixed);
  return result.ec == std::errc() ? number : 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which bytes of UTF-8 text can be where char
           // is signed.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string stringValue(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return "";
}

std::int64_t integerValue(const nlohmann::json& value) {
  // Must come before the is_number_integer test, which also holds for unsigned numbers:
  // 18446744073709551615 would turn into -1 there.
  if (value.is_number_unsigned()) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::min(value.get<std::uint64_t>(), kMax));
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return clampedInteger(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) return clampedInteger(leadingNumber(value.get_ref<const std::string&>()));
  return 0;
}

bool boolValue(const nlohmann::json& value) {
  // A text must match one of these whole, so the text "12" is false while the number 12 is true.
  static constexpr std::array<std::string_view, 5> kTrueTexts = {"true", "yes", "t", "y", "1"};
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    return std::any_of(kTrueTexts.begin(), kTrueTexts.end(),
                       [&](std::string_view t) { return equalsIgnoringCase(text, t); });
  }
  return false;
}

}  // namespace corvilo::internal
