/*
 * Checks the log bridge from both ends: what the manager receives or prints, and what reaches the
 * system log instead. The fixture tests read lines recorded by logManager_, while the first test
 * captures stderr from the platform's manager and the last hides the manager class altogether. The
 * gate and the class registry outlive a single call, so tests that change them undo it or use
 * scoped registrars.
 */
#include "OLCommon/OLLogBridge.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(OLLogBridgeOutsideTextTest, ConversionsWithoutArgumentsStayAsWrittenInTheLine) {
  // The platform's own log manager, as the app has it.
  device::testing::TemporaryDevice device;
  // Registration supplies the prefix "OstrelCommon" that opens the expected line.
  ASSERT_TRUE(sdk_log_register_component(kLogComponentCommon, kCommonLogPrefix, kLibraryVersion));
  // The one argument, 31, fills the first "%@". The later "%d", "%s", "%n", "%x" and "%@" have
  // none left and stay as written, while "%%" becomes "%".
  const std::string outsideText = "Token %@ bytes, %d expected; %s%n%x %@ 100%%";
  ::testing::internal::CaptureStderr();
  sdk_log_message(kLogComponentCommon, kLogFlagError, __FILE__, __func__, __LINE__, outsideText, 31);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "OstrelCommon error Token 31 bytes, %d expected; %s%n%x %@ 100%\n");
}

class OLLogBridgeTest : public testing::LibraryTest {};

TEST_F(OLLogBridgeTest, KeyedLinesCarryTheirKeyArgumentsAndPlace) {
  logKeyed(kLogComponentCommon, kLogFlagWarning, "common_init_warn1", "text", 7, 1.5);
  // Without a message bundle the key is its own text.
  auto lines = logManager_.linesWithFormat("common_init_warn1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].component, 1);
  EXPECT_EQ(lines[0].flag, 2);
  EXPECT_EQ(lines[0].arguments, (nlohmann::json{"text", 7, 1.5}));
}

TEST_F(OLLogBridgeTest, GatedLinesPassOnlyWhileTheGateIsOn) {
  // The test starts from a closed gate; otherwise the first line would pass and prove nothing.
  ASSERT_FALSE(sdk_log_gate()) << "the class-load hooks switch the gate off";
  sdk_log_message_gated(kLogComponentCommon, kLogFlagInfo, "f", "g", 1, "gated");
  sdk_log_set_gate(true);
  sdk_log_message_gated(kLogComponentCommon, kLogFlagInfo, "f", "g", 2, "passed");
  // The gate belongs to the process, so it is closed again for whatever runs next.
  sdk_log_set_gate(false);
  EXPECT_TRUE(logManager_.linesWithFormat("gated").empty());
  EXPECT_EQ(logManager_.linesWithFormat("passed").size(), 1u);
}

TEST_F(OLLogBridgeTest, DebugLinesGoToTheSystemLogOnlyWhileTheLibraryLogIsOn) {
  sdk_debug_log("dropped %d", 1);
  OLConfigureCache& cache = OLConfigureCache::sharedInstance();
  drain();  // the settings' own start-up work
  // Counted after drain(), so that start-up lines are not mistaken for debug lines.
  const std::size_t managerLines = logManager_.lines().size();
  cache.setLogEnabled(true);
  sdk_debug_log("ERROR, no match event type:%d %@ %s", 9999);
  // Exactly one line is expected, which also shows that the call made before the switch was on
  // left nothing behind.
  EXPECT_THAT(systemLines(), ElementsAre("OLLOG: ERROR, no match event type:9999 %@ %s"));
  EXPECT_EQ(logManager_.lines().size(), managerLines) << "the manager gets none of them";
}

TEST_F(OLLogBridgeTest, AManagerThatThrowsAnswersNoAndTheSystemLogSaysSo) {
  const auto fails = [](const objc::Arguments&) -> objc::Value { throw std::runtime_error("boom"); };
  objc::ClassRegistrar throwing = objc::ClassRegistrar::replacing(objc::Class("OLCommonLogManager")
      .classMethod("registerOLCommonComponent:withPrefixName:withComponentVersion:", fails));
  // The bridge keeps a class once found, so the relaunch has to follow the replacement for the
  // throwing class to be looked up.
  relaunch();
  EXPECT_FALSE(sdk_log_register_component(kLogComponentCommon, kCommonLogPrefix, kLibraryVersion));
  EXPECT_THAT(systemLines(), ::testing::Contains("OLCommonLogManager registerOLCommonComponent:withPrefixName:"
                                                 "withComponentVersion: failed: boom"));
}

TEST(OLLogBridgeWithoutManagerTest, NothingIsWrittenOrRegistered) {
  // Declared before the device, so the class stays hidden until the device has been destroyed.
  objc::ClassRegistrar absent = objc::ClassRegistrar::hiding("OLCommonLogManager");
  device::testing::TemporaryDevice device;
  EXPECT_FALSE(sdk_log_register_component(kLogComponentCommon, kCommonLogPrefix, kLibraryVersion));
  EXPECT_FALSE(sdk_log_set_component_level(kLogComponentCommon, kLogLevelAll));
  EXPECT_FALSE(sdk_log_level_allows(kLogComponentCommon, kLogFlagError));
  EXPECT_FALSE(internal::logLineWanted(kLogComponentCommon, kLogFlagError));
}

}  // namespace
}  // namespace olcommon
