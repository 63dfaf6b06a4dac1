/*
 * Exercises the log manager through the class registry, calling its methods by selector name as a
 * client would. The helpers turn those calls into a yes or no answer and into the text written to
 * standard error. Component numbers stand for entries in one process-wide table, so the tests
 * register their own numbers and the fixture restores the table.
 */
#include <gtest/gtest.h>

#include "platform/OLCommonLog/OLCommonLogManager.h"
#include "platform/objc/Registry.h"
#include "platform/testing/SharedStateGuard.h"

namespace {

using objc::performClassMethod;
using objc::Value;

constexpr const char* kLog = "log:flag:context:file:function:line:tag:format:args:component:";

// A result that holds no boolean counts as not allowed.
bool allows(int component, int flag) {
  return performClassMethod("OLCommonLogManager", "checkValidCommonLogLevel:withLogFlag:", {component, flag})
      .boolean()
      .value_or(false);
}

// Capture has to start before the call and end after it. An empty result means that the manager
// wrote nothing.
std::string logged(int component, int flag, const std::string& format, const nlohmann::json& arguments) {
  ::testing::internal::CaptureStderr();
  // The manager ignores a call without exactly ten arguments. It reads the flag, format, format
  // arguments and component; the others only fill their positions.
  performClassMethod("OLCommonLogManager", kLog,
                     {true, flag, 0, "OLConfigure.m", "+[OLConfigure initWithAppkey:channel:]", 42, nullptr, format,
                      arguments, component});
  return ::testing::internal::GetCapturedStderr();
}

// The log manager is the process's own: each test leaves its components as it found them.
class OLCommonLogManagerTest : public ::testing::Test {
  platform_testing::SharedStateGuard sharedState_;
};

TEST_F(OLCommonLogManagerTest, RegisteredComponentsAllowErrorsAndWarningsUntilTheirLevelChanges) {
  // Until 91 is registered, both the check and the level change fail to find it and answer false.
  EXPECT_FALSE(allows(91, 1));
  EXPECT_EQ(performClassMethod("OLCommonLogManager", "setOLCommonComponent:withLogLevel:", {91, -1}).boolean(), false);
  ASSERT_EQ(performClassMethod("OLCommonLogManager", "registerOLCommonComponent:withPrefixName:withComponentVersion:",
                               {91, "TestCommon", "7.2.5"})
                .boolean(),
            true);
  struct Case {
    int level;
    std::vector<int> allowed, refused;
  };
  // Each row sorts all five flags into allowed and refused. For 4 | 16 = 20, 20 & 16 is nonzero
  // and allows verbose, while 20 & 8 is 0 and refuses debug.
  const std::vector<Case> cases = {
      {-1, {1, 2, 4, 8, 16}, {}},
      {0, {}, {1, 2, 4, 8, 16}},
      {4 | 16, {4, 16}, {1, 2, 8}},
  };
  // Registration sets the level to 1 | 2 = 3, and 3 & 4 is 0, so info is still refused.
  EXPECT_TRUE(allows(91, 1));
  EXPECT_TRUE(allows(91, 2));
  EXPECT_FALSE(allows(91, 4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    performClassMethod("OLCommonLogManager", "setOLCommonComponent:withLogLevel:", {91, c.level});
    for (int flag : c.allowed) EXPECT_TRUE(allows(91, flag)) << flag;
    for (int flag : c.refused) EXPECT_FALSE(allows(91, flag)) << flag;
  }
}

TEST_F(OLCommonLogManagerTest, AllowedLinesGoToStandardErrorFilledByTheFormat) {
  performClassMethod("OLCommonLogManager", "registerOLCommonComponent:withPrefixName:withComponentVersion:",
                     {92, "TestPush", "3.3.1"});
  EXPECT_EQ(logged(92, 1, "token too short: %d bytes", {31}), "TestPush error token too short: 31 bytes\n");
  // Only %@ consumes the argument here: %s is left as written and %% becomes a single percent
  // sign.
  EXPECT_EQ(logged(92, 2, "%@ and %s stay %% text", {"key"}), "TestPush warning key and %s stay % text\n");
  // The starting level 3 has no bit in common with 8, so the call returns before formatting.
  EXPECT_EQ(logged(92, 8, "debug lines are off", nlohmann::json::array()), "");
  EXPECT_EQ(logged(93, 1, "unregistered components say nothing", nlohmann::json::array()), "");
}

TEST_F(OLCommonLogManagerTest, ASnapshotPutsBackTheComponentsAndLevelsItSaw) {
  constexpr const char* kRegister = "registerOLCommonComponent:withPrefixName:withComponentVersion:";
  performClassMethod("OLCommonLogManager", kRegister, {94, "TestKept", "1.0"});
  const olcommonlog::ComponentsSnapshot snapshot = olcommonlog::ComponentsSnapshot::take();
  performClassMethod("OLCommonLogManager", "setOLCommonComponent:withLogLevel:", {94, 0});
  performClassMethod("OLCommonLogManager", kRegister, {95, "TestLater", "1.0"});
  // Restoring replaces the whole table with the copy: 94 regains level 3 and 95, registered after
  // the snapshot, disappears.
  snapshot.restore();
  EXPECT_TRUE(allows(94, 1));
  EXPECT_FALSE(allows(95, 1));
}

}  // namespace
