/*
 * Checks how a feature is merged into whatever the rules key already holds, and how the version
 * number behaves at its limits.
 */
#include "Brenvik/Main/Filter/VC/WebExtensionSwitch.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Brenvik/Util/GroupDefaults.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvik {
namespace {

using nlohmann::json;

TEST(WebExtensionSwitchTest, AFeatureDictionaryThatIsAbsentOrMalformedStartsEmpty) {
  struct Case {
    const char* name;
    std::optional<json> stored;
    json expected;
  };
  // The text case is a JSON string that merely looks like an object; it is not parsed, so its
  // jumpAppStatus entry is dropped. In the last case the other entry survives and the false is
  // replaced.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, {{"showMoreStatus", true}}},
      {"a text", json("{\"jumpAppStatus\":true}"), {{"showMoreStatus", true}}},
      {"an array", json::array({"showMoreStatus", false}), {{"showMoreStatus", true}}},
      {"a number", json(7), {{"showMoreStatus", true}}},
      {"a dictionary",
       json{{"jumpAppStatus", true}, {"showMoreStatus", false}},
       {{"jumpAppStatus", true}, {"showMoreStatus", true}}},
  };
  device::testing::TemporaryDevice device;
  std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::suite(kAppGroupIdentifier);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one suite, so the previous result is removed first; otherwise "absent" would
    // not be absent.
    defaults->removeObjectForKey(kGetRulesKey);
    if (c.stored) defaults->setObject(*c.stored, kGetRulesKey);
    storeWebExtensionFeature(*defaults, WebExtensionFeature::expandWebPage, true, 0);
    EXPECT_EQ(defaults->dictionaryForKey(kGetRulesKey), c.expected);
  }
}

TEST(WebExtensionSwitchTest, VersionsCountUpAndWrapToOne) {
  EXPECT_EQ(nextRulesVersion(0), 1);
  EXPECT_EQ(nextRulesVersion(-5), -4);
  // One below the maximum still counts up normally; the maximum itself goes to 1, not to 0 or a
  // negative number.
  EXPECT_EQ(nextRulesVersion(std::numeric_limits<int64_t>::max() - 1), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(nextRulesVersion(std::numeric_limits<int64_t>::max()), 1);
}

}  // namespace
}  // namespace brenvik
