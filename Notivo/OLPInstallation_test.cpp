/*
 * Builds the device header for several app keys and request times and checks that both fields
 * appear only when they should, that the time is text, and that each unusable key adds one line to
 * the system log.
 */
#include "Notivo/OLPInstallation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Notivo/testing/PushTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/internal/CacheKeys.h"

namespace notivo {
namespace {

// Repeats the text of the implementation, because lines are counted by exact match.
constexpr const char* kInvalidAppKeyLine = "************* Sorry,Ostrel appkey is not valid! *******************";

class DeviceHeaderTest : public testing::PushTest {
 protected:
  // Counts over the whole system log so far, so callers compare the counts before and after a
  // call.
  std::size_t invalidKeyLines() const {
    const std::vector<std::string> lines = systemLines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), kInvalidAppKeyLine));
  }
};

// The push service takes "req_time" as the text "%@" makes of the time, and no "appkey" but a real one.
TEST_F(DeviceHeaderTest, AppkeyOnlyForAKeyAndTheRequestTimeOnlyWithATimeAsText) {
  struct Case {
    std::string name;
    std::optional<std::string> appkey;  // nothing: never set
    std::optional<double> ts;
    nlohmann::json headerAppkey;  // null: left out
    nlohmann::json reqTime;       // null: left out
  };
  // The last case separates a time of 0 from no time: the first gives "0", the second leaves the
  // field out.
  const std::vector<Case> cases = {
      {"a key and a time with a fraction", "k1", 1700000000.25, "k1", "1700000000.25"},
      {"milliseconds", "k1", 1700000000.123, "k1", "1700000000.123"},
      {"a whole second", "k1", 1700000000.0, "k1", "1700000000"},
      {"no time", "k1", std::nullopt, "k1", nullptr},
      {"an empty key", "", 5.5, nullptr, "5.5"},
      {"a key of spaces and line ends", " \t\n", std::nullopt, nullptr, nullptr},
      {"no key at all", std::nullopt, 0.0, nullptr, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.appkey) {
      olcommon::OLConfigureCache::setObject(*c.appkey, olcommon::internal::kAppKeyKey);
    } else {
      // The settings cache still holds the key of the case before, so "never set" has to be
      // produced by removing it.
      olcommon::OLConfigureCache::removeObjectForKey(olcommon::internal::kAppKeyKey);
    }
    const std::size_t linesBefore = invalidKeyLines();
    const nlohmann::json header = OLPInstallation::currentInstallation().headerDictionaryWithTs(c.ts);
    // A missing field reads as null here, which lets one comparison cover both a value and an
    // absence.
    EXPECT_EQ(header.value("appkey", nlohmann::json()), c.headerAppkey);
    EXPECT_EQ(header.value("req_time", nlohmann::json()), c.reqTime);
    EXPECT_EQ(invalidKeyLines() - linesBefore, c.headerAppkey.is_null() ? 1u : 0u) << "the system log names a bad key";
  }
  EXPECT_TRUE(OLPInstallation::currentInstallation().headerDictionary()["req_time"].is_string()) << "now, as text";
}

}  // namespace
}  // namespace notivo
