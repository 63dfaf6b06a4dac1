/*
 * Runs one table of JSON values through stringValue, integerValue and boolValue, so that each row
 * shows how the three readings of the same value differ. The rows cover the JSON types and the
 * edges of the integer range.
 */
#include "Corvilo/Classes/internal/PresetValue.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace corvilo::internal {
namespace {

using nlohmann::json;

TEST(PresetValue, ReadsLenientlyAndNeverOverflows) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* name;
    json value;
    std::string text;
    std::int64_t integer;
    bool flag;
  };
  // The number 1e300 is clamped to the maximum, but the text "1e300" is read up to the "e" and
  // gives 1. The largest unsigned number keeps its digits as text and is clamped only as an
  // integer.
  const Case cases[] = {
      {"absent", nullptr, "", 0, false},
      {"text", "关于", "关于", 0, false},
      {"number text", "12", "12", 12, false},
      {"number with words", "-3.5 days", "-3.5 days", -3, false},
      {"yes in capitals", "YES", "YES", 0, true},
      {"t", "t", "t", 0, true},
      {"no", "no", "no", 0, false},
      {"integer", 7, "7", 7, true},
      {"zero", 0, "0", 0, false},
      {"fraction", 2.9, "2.9", 2, true},
      {"negative fraction", -2.9, "-2.9", -2, true},
      {"huge", 1e300, "1e+300", kMax, true},
      {"hugely negative", -1e300, "-1e+300", kMin, true},
      {"huge text", "1e300", "1e300", 1, false},
      {"beyond signed", json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615", kMax, true},
      {"true", true, "true", 1, true},
      {"false", false, "false", 0, false},
      {"object", json{{"en", 3}}, "", 0, false},
      {"array", json::array({1}), "", 0, false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message; the EXPECT checks let the remaining rows run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stringValue(c.value), c.text);
    EXPECT_EQ(integerValue(c.value), c.integer);
    EXPECT_EQ(boolValue(c.value), c.flag);
  }
}

}  // namespace
}  // namespace corvilo::internal
