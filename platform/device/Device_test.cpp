/*
 * Checks a simulated device through its public interface: facts stored in the data root and read
 * back at the next launch, damaged or unusable facts replaced by defaults, system queries answered
 * from the description, and what removing the app leaves behind. Most of this rests on
 * TemporaryDevice, whose relaunch closes the device and opens a new object on the same directory,
 * so whatever is seen afterwards came from disk. References into a description therefore do not
 * outlive a relaunch.
 */
#include "platform/device/Device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/device/AppRemoval.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UUID.h"

namespace device {
namespace {

using testing::TemporaryDevice;

TEST(DeviceTest, RelaunchSeesTheSameDevice) {
  Description ipad;
  ipad.osVersion = "16.2";
  ipad.idiom = Idiom::pad;
  ipad.screenSize = {820, 1180};
  ipad.screenScale = 2;
  ipad.safeAreaInsets = {24, 0, 20, 0};
  ipad.appearance = Appearance::dark;
  ipad.languageCode = "en";
  ipad.regionCode = "US";
  ipad.hasAppGroupContainer = false;
  TemporaryDevice device(Device::ClockKind::virtualTime, ipad);

  device.relaunch();  // opened with the default description, which the stored one overrides
  const Description& seen = device->description();
  EXPECT_EQ(seen.osVersion, "16.2");
  EXPECT_EQ(seen.idiom, Idiom::pad);
  EXPECT_EQ(seen.screenSize.width, 820);
  EXPECT_EQ(seen.screenSize.height, 1180);
  EXPECT_EQ(seen.screenScale, 2);
  EXPECT_EQ(seen.safeAreaInsets.top, 24);
  EXPECT_EQ(seen.safeAreaInsets.bottom, 20);
  EXPECT_EQ(seen.appearance, Appearance::dark);
  EXPECT_EQ(seen.languageCode, "en");
  EXPECT_EQ(seen.regionCode, "US");
  EXPECT_FALSE(seen.hasAppGroupContainer);
  // The known group has no container either, because the setting that removes it was stored with
  // the rest.
  EXPECT_FALSE(device->appGroupContainerPath(kAppGroupIdentifier));
}

TEST(DeviceTest, TheOpeningThreadIsTheMainThread) {
  TemporaryDevice device;
  std::shared_ptr<Device> other;
  // The second device lies inside the first one's root and is removed with it. Joining the thread
  // before the checks makes its write to `other` visible here.
  std::thread opener([&] { other = Device::open(device.root() / "other", Device::ClockKind::virtualTime); });
  opener.join();

  EXPECT_TRUE(device->dispatch().isMainThread());
  EXPECT_FALSE(other->dispatch().isMainThread());
}

TEST(DeviceTest, FactsSurviveARelaunchAndIdentifiersAreMadeOnce) {
  Description pad;
  pad.machine = "iPad13,4";
  pad.model = "iPad";
  // Five hours west of GMT, stored as -18000; negative offsets have to survive as well.
  pad.timeZoneSecondsFromGMT = -5 * 3600;
  pad.preferredLanguages = {"en-US", "zh-Hans-US"};
  pad.batteryLevel = 0.25;
  pad.batteryState = BatteryState::charging;
  // The missing carrier, the empty name and the empty framework list are facts in their own right:
  // they must come back as set here, not be filled in with defaults.
  pad.carrier.reset();
  pad.processName = "Other";
  pad.connection = ConnectionKind::cellular;
  pad.name = "";
  pad.wifiSSID = "咖啡馆 Wi-Fi";
  pad.wifiBSSID = "0:1b:2c:3d:4e:5f";
  pad.location = LocationSetting::fixAt(-33.8688, 151.2093);
  pad.systemFrameworks = {};
  TemporaryDevice device(Device::ClockKind::virtualTime, pad);
  // A copy, since the relaunch below destroys the device that owns the description. The
  // identifiers were not set in `pad`, so the ones found here were made on opening.
  const Description made = device->description();
  EXPECT_TRUE(foundation::isUUIDString(made.advertisingIdentifier));
  EXPECT_TRUE(foundation::isUUIDString(made.vendorIdentifier));
  EXPECT_NE(made.advertisingIdentifier, made.vendorIdentifier);

  device.relaunch();
  EXPECT_EQ(device->description(), made);
  EXPECT_EQ(device->connection().kind(), ConnectionKind::cellular);
  // The same round trip without the disk, so a failure here points at the JSON conversion rather
  // than at storage.
  EXPECT_EQ(descriptionFromJson(toJson(made)), made);
  EXPECT_EQ(device->currentDescription(), made);
  // Covers location settings other than the fix used above, through the conversion alone.
  for (LocationSetting location : {LocationSetting{}, LocationSetting{LocationSetting::State::failure}}) {
    pad.location = location;
    EXPECT_EQ(descriptionFromJson(toJson(pad)).location, location);
  }
}

TEST(DeviceTest, UnusableStoredFactsKeepTheirDefaults) {
  const Description defaults;
  // Every entry is unusable in its own way: a wrong type, an unknown word or a value out of range.
  // The name of a network holds at most 32 bytes, so 33 is one too many; latitude ends at 90, so
  // 91 is refused; the hardware address has five groups instead of six. Each fact is judged by
  // itself, and none of them makes the reading fail.
  const Description read = descriptionFromJson({{"machine", "x86_64"},
                                                {"batteryLevel", 3},
                                                {"batteryState", "exploding"},
                                                {"connection", "satellite"},
                                                {"timeZoneSecondsFromGMT", "east"},
                                                {"carrier", 7},
                                                {"vendorIdentifier", "not-a-uuid"},
                                                {"wifiSSID", std::string(33, 'x')},
                                                {"wifiBSSID", "a4:5e:60:c1:2b"},
                                                {"location", {{"latitude", 91}, {"longitude", 0}}}});
  EXPECT_EQ(read.machine, defaults.machine);
  EXPECT_EQ(read.batteryLevel, defaults.batteryLevel);
  EXPECT_EQ(read.batteryState, defaults.batteryState);
  EXPECT_EQ(read.connection, defaults.connection);
  EXPECT_EQ(read.timeZoneSecondsFromGMT, defaults.timeZoneSecondsFromGMT);
  EXPECT_EQ(read.carrier, defaults.carrier);
  // An identifier that is not a UUID is dropped rather than kept as text.
  EXPECT_EQ(read.vendorIdentifier, "");
  EXPECT_EQ(read.wifiSSID, defaults.wifiSSID);
  EXPECT_EQ(read.wifiBSSID, defaults.wifiBSSID);
  EXPECT_EQ(read.location, defaults.location);
  // A stored null means that there is no carrier, unlike the 7 above, which is unusable and leaves
  // the default.
  EXPECT_FALSE(descriptionFromJson({{"carrier", nullptr}}).carrier);
  // Values that are not objects, and an object whose latitude is not a number, must fall back to
  // the default without an exception.
  for (const nlohmann::json& location : {nlohmann::json("on"), nlohmann::json(42), nlohmann::json::array({1, 2}),
                                          nlohmann::json{{"latitude", "north"}, {"longitude", 0}}}) {
    EXPECT_EQ(descriptionFromJson({{"location", location}}).location, defaults.location) << location;
  }
  // Six groups separated by colons, each of one or two hexadecimal digits in either case.
  for (const char* bssid : {"a4:5e:60:c1:2b:7f", "0:1:2:3:4:5", "A4:5E:60:C1:2B:7F"}) {
    EXPECT_TRUE(isBSSIDText(bssid)) << bssid;
  }
  // "a45:e6:0c:1:2b:7f" has six groups, but the first has three digits; the last text ends in an
  // empty sixth group.
  for (const char* bssid : {"", "a4:5e:60:c1:2b", "a4:5e:60:c1:2b:7f:00", "a4-5e-60-c1-2b-7f", "a45:e6:0c:1:2b:7f",
                            "a4:5e:60:c1:2b:7g", "a4:5e:60:c1:2b:"}) {
    EXPECT_FALSE(isBSSIDText(bssid)) << bssid;
  }

  for (const char* code : {"iPhone16,2", "iPad13,4"}) EXPECT_TRUE(isDeviceMachineCode(code)) << code;
  // Besides processor names, this refuses codes without both numbers, an iPod and trailing text:
  // "iPhone16," lacks the number after the comma and "iPhone1,2x" goes on after it.
  for (const char* code : {"x86_64", "i386", "arm64", "iPhone", "iPhone16", "iPhone16,", "iPod9,1", "iPhone1,2x"}) {
    EXPECT_FALSE(isDeviceMachineCode(code)) << code;
  }
}

// Reading a damaged description never overflows the stack; the device starts from a new one.
TEST(DeviceTest, ADamagedDescriptionIsLoggedAndReplaced) {
  // A parser that calls itself for each bracket would need 100,000 nested calls here. The text is
  // tried both as a value inside an object and as the whole document.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const struct {
    const char* name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"deep nesting", "{\"name\": " + deep + "}", "JSON nesting deeper than 512 levels"},
      {"deep nesting alone", deep, "JSON nesting deeper than 512 levels"},
      {"not JSON", "{\"name\": ", "invalid JSON"},
      {"an array", "[\"iPhone\"]", "not a JSON object"},
  };
  TemporaryDevice device;
  const std::filesystem::path file = device.root() / "device.json";
  // One device goes through all the cases; each starts from the usable description that the case
  // before it left on disk.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(foundation::writeFileAtomically(file, c.text));
    ::testing::internal::CaptureStderr();
    device.relaunch();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log,
                ::testing::StartsWith("damaged device description " + file.string() + ", starting from a new one ("));
    EXPECT_THAT(log, ::testing::HasSubstr(c.reason));
    EXPECT_EQ(device->description().name, Description().name);
    // The replacement is a complete description, with a vendor identifier made for it.
    EXPECT_TRUE(foundation::isUUIDString(device->description().vendorIdentifier));

    ::testing::internal::CaptureStderr();
    device.relaunch();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the new description was stored";
  }
}

TEST(DeviceTest, SystemCallsAnswerFromTheDevice) {
  TemporaryDevice device;
  EXPECT_EQ(device->sysctlValue("hw.machine"), "iPhone16,2");
  EXPECT_EQ(device->sysctlValue("kern.hostname"), std::nullopt);

  EXPECT_EQ(device->batteryLevel(), -1);
  EXPECT_EQ(device->batteryState(), BatteryState::unknown);
  device->setBatteryMonitoringEnabled(true);
  // These are the default description's battery facts, which the readings above hid while
  // monitoring was off.
  EXPECT_EQ(device->batteryLevel(), 0.8);
  EXPECT_EQ(device->batteryState(), BatteryState::unplugged);

  EXPECT_EQ(device->systemPath("/private/olTest.txt"), device.root() / "Root" / "private" / "olTest.txt");
  // Steps upwards stop at Root, as they do at the top of a real file system, so this lands where
  // "/etc/passwd" would.
  EXPECT_EQ(device->systemPath("/../../etc/passwd"), device.root() / "Root" / "etc" / "passwd");
  EXPECT_EQ(device->systemPath("private/olTest.txt"), std::nullopt);
  // Nothing is there, so a probe finds nothing and a write into a missing directory fails.
  EXPECT_FALSE(foundation::fileExists(*device->systemPath("/Applications/Cydia.app")));
  EXPECT_FALSE(foundation::writeFileAtomically(*device->systemPath("/private/olTest.txt"), "x"));
  EXPECT_TRUE(std::filesystem::is_directory(device->cachesPath()));
}

TEST(DeviceTest, RemovingTheAppKeepsTheKeychainAndPasteboardsAndRenewsTheVendorIdentifier) {
  TemporaryDevice device;
  const Description before = device->description();
  // One file in each area: five that must go with the app, then the keychain and a pasteboard,
  // which must stay.
  for (const std::filesystem::path& file :
       {device->libraryPath() / "Preferences" / "standard.defaults", device->documentsPath() / "notes",
        *device->appGroupContainerPath(kAppGroupIdentifier) / "BlockRules" / "a.json",
        device->applicationsPath() / "Brenvik.app" / "Brenvik", device->safariPath() / "settings.json",
        device->keychainPath() / "keychain.db", device->pasteboardsPath() / "slot.pasteboard"}) {
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(foundation::writeFileAtomically(file, "x"));
  }

  removeApp(*device);

  // The exact list shows both that the files are gone and that the standard empty directories are
  // there for the next installation.
  EXPECT_EQ(foundation::subpathsOfDirectory(device->sandboxPath()),
            (std::vector<std::string>{"Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"}));
  EXPECT_EQ(foundation::subpathsOfDirectory(device->applicationsPath())->size(), 0u);
  EXPECT_EQ(foundation::subpathsOfDirectory(device->safariPath())->size(), 0u);
  EXPECT_FALSE(foundation::fileExists(device.root() / "AppGroup" / kAppGroupIdentifier / "BlockRules"));
  EXPECT_TRUE(foundation::fileExists(device->keychainPath() / "keychain.db"));
  EXPECT_TRUE(foundation::fileExists(device->pasteboardsPath() / "slot.pasteboard"));
  // Reading the identifiers after a relaunch shows that the new one was stored, not just changed
  // in memory.
  device.relaunch();
  EXPECT_EQ(device->description().advertisingIdentifier, before.advertisingIdentifier);
  EXPECT_NE(device->description().vendorIdentifier, before.vendorIdentifier);
  // Rules out that the identifier differs merely because it was cleared.
  EXPECT_TRUE(foundation::isUUIDString(device->description().vendorIdentifier));
}

}  // namespace
}  // namespace device
