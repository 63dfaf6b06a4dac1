// brenvik-device and the device's services: defaults, keychain, pasteboards, device facts, the client library.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Pasteboard.h"
#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;

// Runs the tool's commands for defaults, keychain, pasteboards and device facts and compares what
// they print with what was put in. Most state is written by one command and read back by a later
// one; the keychain and pasteboard entries are placed through the platform classes instead, with
// the device opened directly. That direct use has to end before the next command opens the same
// device.
TEST_F(DeviceToolTest, DefaultsAreShownWrittenAndDeleted) {
  ASSERT_EQ(tool("defaults write greeting \"hello there\"").status, 0);
  // -data takes hex, and the listing prints the bytes as base64: 00 ff 10 becomes "AP8Q".
  ASSERT_EQ(tool("defaults write blob -data 00ff10").status, 0);
  ToolRun all = tool("defaults");
  ASSERT_EQ(all.status, 0) << all.output;
  EXPECT_NE(all.output.find("\"greeting\": \"hello there\""), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("\"blob\": \"AP8Q\""), std::string::npos) << all.output;
  // A single value is printed as JSON too, hence the quotes around the string.
  EXPECT_EQ(tool("defaults greeting").output, "\"hello there\"\n");
  ASSERT_EQ(tool("defaults delete greeting").status, 0);
  EXPECT_EQ(tool("defaults greeting").output, "(no value)\n");
}

TEST_F(DeviceToolTest, ALaunchStartsTheClientLibrary) {
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  // Written during the launch and read by a later command, so the library's values were really
  // stored on the device.
  EXPECT_EQ(tool("defaults appkey").output, "\"5e9c0b27d4f81a3c6b70e2d9\"\n");
  ToolRun identifier = tool("defaults olZidData");
  EXPECT_NE(identifier.output.find("\"zdata_ver\": \"2.3.0\""), std::string::npos) << identifier.output;
  EXPECT_TRUE(fs::exists(device_ / "Sandbox" / "Library" / ".ostrel" / "olconfig" / "localConfig"));
}

TEST_F(DeviceToolTest, KeychainAndPasteboardsAreShownAndOutliveUninstall) {
  {
    // The inner scope releases the pasteboard and the device before the first command, since one
    // process uses a device at a time.
    auto device = device::Device::open(device_, device::Device::ClockKind::virtualTime);
    // "udid" is the stored data, the 4 bytes that the listing reports; the listing shows the size
    // and not the value.
    security::Keychain(*device).add({"com.Mirrowan.Brenvik", "olOidStr", security::Accessibility::afterFirstUnlock, "udid"});
    auto slot = ui::Pasteboard::withName(*device, "org.OpenUDID.slot.0", true);
    slot->setPersistent(true);
    slot->setData("record", "org.OpenUDID");
  }
  // An ordinary default as the counterpart: it should vanish with the app while the keychain item
  // and the pasteboard stay.
  ASSERT_EQ(tool("defaults write greeting hello").status, 0);
  const std::string item =
      "service \"com.Mirrowan.Brenvik\"  account \"olOidStr\"  accessibility afterFirstUnlock  data 4 bytes\n";
  EXPECT_EQ(tool("keychain").output, item);
  EXPECT_EQ(tool("pasteboard").output, "\"org.OpenUDID.slot.0\"  persistent  1 type\n");
  EXPECT_EQ(tool("pasteboard org.OpenUDID.slot.0").output, "\"org.OpenUDID\"  6 bytes\n");
  EXPECT_EQ(tool("pasteboard nothing").status, 2);

  ToolRun removed = tool("uninstall");
  ASSERT_EQ(removed.status, 0) << removed.output;
  // Has to be checked before any further command, because the next one installs the app again, as
  // the last line of this test shows.
  EXPECT_FALSE(fs::exists(device_ / "Applications" / "Brenvik.app"));
  EXPECT_EQ(tool("defaults greeting").output, "(no value)\n");
  EXPECT_EQ(tool("keychain").output, item);
  EXPECT_EQ(tool("pasteboard").output, "\"org.OpenUDID.slot.0\"  persistent  1 type\n");
  EXPECT_TRUE(fs::exists(device_ / "Applications" / "Brenvik.app" / "Brenvik")) << "the next command installs afresh";
}

TEST_F(DeviceToolTest, DeviceFactsAreShownAndChanged) {
  ASSERT_EQ(tool("device set machine iPad13,4").status, 0);
  // null is kept as a JSON null, not as the text "null", while 18.0 in the next command stays a
  // string and keeps its ".0".
  ASSERT_EQ(tool("device set carrier null").status, 0);
  ASSERT_EQ(tool("device set osVersion 18.0").status, 0);
  ToolRun facts = tool("device");
  ASSERT_EQ(facts.status, 0) << facts.output;
  EXPECT_NE(facts.output.find("\"machine\": \"iPad13,4\""), std::string::npos) << facts.output;
  EXPECT_NE(facts.output.find("\"carrier\": null"), std::string::npos) << facts.output;
  EXPECT_NE(facts.output.find("\"osVersion\": \"18.0\""), std::string::npos) << facts.output;
  // In turn: a machine name that is refused, an unknown field, a missing value and an identifier
  // that is not a UUID.
  for (const char* arguments : {"device set machine x86_64", "device set noSuchField 1", "device set machine",
                                       "device set advertisingIdentifier not-a-uuid"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = tool(arguments);
    EXPECT_EQ(run.status, 2) << run.output;
  }
}

// One process uses a device at a time: the tool and the app wait for it up to the time-out, then
// end as "device busy"; two runs at once both finish and neither change is lost.

}  // namespace
