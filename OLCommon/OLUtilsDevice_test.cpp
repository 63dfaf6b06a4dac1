// The device, network and identifier facts, the push token and the UTF-8 cutters.

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/Utf8.h"

namespace olcommon {
namespace {

// Runs the device, network and identifier questions of OLUtils against a simulated device whose
// description and connection the tests change. The fixture adds storeToken, which puts a push
// token of a chosen length into the configuration cache where deviceToken looks for it. Several
// tests ask, change the device or switch the fields off, and ask again, so the order of steps
// within a test matters. The test of the two text cutters needs no device and stands outside the
// fixture.
class OLUtilsDeviceTest : public testing::LibraryTest {
 protected:
  void storeToken(std::size_t bytes) {
    std::string token;
    // Gives 1, 8, 15, 22 and so on, so the hex starts with 01080f16 and a shifted or reordered
    // byte would show.
    for (std::size_t i = 0; i < bytes; ++i) token.push_back(static_cast<char>(i * 7 + 1));
    OLConfigureCache::setObject(nlohmann::json::binary(std::vector<std::uint8_t>(token.begin(), token.end())),
                                "kNotivoUserDefaultKeyForDeviceToken");
  }
};

TEST_F(OLUtilsDeviceTest, APushTokenNeedsThirtyTwoBytes) {
  EXPECT_EQ(OLUtils::deviceToken(), "");
  // A stored value of the wrong type counts as no token and isn't logged; only binary data that is
  // too short is an error.
  OLConfigureCache::setObject("not data", "kNotivoUserDefaultKeyForDeviceToken");
  EXPECT_EQ(OLUtils::deviceToken(), "");
  EXPECT_TRUE(logManager_.lines().empty());

  storeToken(31);
  EXPECT_EQ(OLUtils::deviceToken(), "");
  auto errors = logManager_.linesWithFormat("common_deviceToken_error1");
  ASSERT_EQ(errors.size(), 1u);
  // The log entry carries the length that was found.
  EXPECT_EQ(errors[0].arguments, nlohmann::json::array({31}));

  storeToken(32);
  const std::string token = OLUtils::deviceToken();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.substr(0, 8), "01080f16");
  // A longer token is cut to its first 32 bytes, so the extra byte changes nothing.
  storeToken(33);
  EXPECT_EQ(OLUtils::deviceToken(), token);
}

TEST(OLUtilsCutTest, BothCuttersKeepWholeCharactersWithinTheLimit) {
  const std::string text = "a😀b😀cdé";  // 1 + 4 + 1 + 4 + 1 + 1 + 2 bytes
  // The first emoji ends at byte 5, so a limit of 4 leaves only the letter and a limit of 5 takes
  // both.
  EXPECT_EQ(OLUtils::getString(text, 4), "a");
  EXPECT_EQ(OLUtils::getString(text, 5), "a😀");
  // Zero means no limit for getString, whereas trimUTF8String gives empty text for it in the loop
  // below.
  EXPECT_EQ(OLUtils::getString(text, 0), text);
  // When it has to cut, trimUTF8String ends up below the limit: four letters for a limit of 5.
  // Text that already fits, as in the last check, stays whole.
  EXPECT_EQ(OLHelper::trimUTF8String("abcdefghij", 5), "abcd");
  EXPECT_EQ(OLHelper::trimUTF8String(text, 1), "");
  // The text has 14 bytes, so the limits run from -2 to 15 and fall inside every multi-byte
  // character as well as past both ends.
  for (long limit = -2; limit <= static_cast<long>(text.size()) + 1; ++limit) {
    SCOPED_TRACE(limit);
    const std::string trimmed = OLHelper::trimUTF8String(text, limit);
    EXPECT_TRUE(foundation::isValidUtf8(trimmed));
    // A search from the end that may only match at position 0 is a test for a prefix.
    EXPECT_EQ(text.rfind(trimmed, 0), 0u);
    EXPECT_LE(static_cast<long>(trimmed.size()), std::max(limit, 0L));
    // Zero and negative limits are left out because getString doesn't treat zero as a length.
    if (limit > 0) {
      const std::string prefix = OLUtils::getString(text, static_cast<int>(limit));
      EXPECT_TRUE(foundation::isValidUtf8(prefix));
      EXPECT_EQ(text.rfind(prefix, 0), 0u);
      EXPECT_LE(static_cast<long>(prefix.size()), limit);
      EXPECT_GE(prefix.size(), trimmed.size());
    }
  }
  EXPECT_EQ(OLHelper::trimUTF8String("short", 10), "short");
}

TEST_F(OLUtilsDeviceTest, TheNetworkStatusFollowsTheInterfacesWithAddresses) {
  struct Case {
    device::ConnectionKind connection;
    int status;
    const char* text;
    std::optional<std::string> localIP;
  };
  // On a cellular connection the local address is empty text, not an absent value: the question is
  // allowed, but en0 has no address.
  const Case cases[] = {
      {device::ConnectionKind::wifi, 1, "WiFi", "192.168.31.23"},
      {device::ConnectionKind::cellular, 2, "CellNetwork", ""},
      {device::ConnectionKind::none, 0, "", ""},
  };
  for (const Case& c : cases) {
    device_->setConnection(c.connection);
    EXPECT_EQ(OLUtils::accessStatus(), c.status);
    EXPECT_EQ(OLUtils::accessString(), c.text);
    EXPECT_EQ(OLUtils::localIPString(), c.localIP);
  }
  device::Description simulator = device_->description();
  // The connection is still none from the last case, so the 1 below can only come from the
  // simulator check.
  simulator.machine = "x86_64";
  device_->setDescription(simulator);
  EXPECT_EQ(OLUtils::accessStatus(), 1);
  switchOffEverything();
  // With the field switched off the value is absent, which callers can tell from the empty text
  // above.
  EXPECT_FALSE(OLUtils::localIPString());
}

// The library reads the device's facts on its queues while the main thread (the device tool) may
// change them: each read sees one whole description or the other.
TEST_F(OLUtilsDeviceTest, FactsReadOffTheMainThreadWhileTheyChangeAreWhole) {
  device::Description shortFacts = device_->description();
  device::Description longFacts = shortFacts;
  shortFacts.osVersion = "9";
  shortFacts.model = "iPhone Simulator";
  // Too long for a string's inline buffer, unlike "9", so each change swaps heap memory and a read
  // without a copy would be likely to fail.
  longFacts.osVersion = std::string(200, '1');
  longFacts.model = std::string(300, 'm');
  longFacts.preferredLanguages = std::vector<std::string>(20, std::string(40, 'l'));
  device_->setDescription(shortFacts);
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done) {
      const std::string version = OLUtils::osVersionString();
      EXPECT_TRUE(version == "9" || version == longFacts.osVersion);
      (void)OLUtils::accessStatus();
      (void)OLUtils::languageString();
    }
  });
  for (int i = 0; i < 200; ++i) device_->setDescription(i % 2 == 0 ? longFacts : shortFacts);
  // The reader loops until it sees this, so it must come before the join.
  done = true;
  reader.join();
}

TEST_F(OLUtilsDeviceTest, DeviceAndApplicationFacts) {
  EXPECT_EQ(OLUtils::osString(), "iOS");
  EXPECT_EQ(OLUtils::osVersionString(), "17.4");
  EXPECT_EQ(OLUtils::deviceModelString(), "iPhone16,2");
  EXPECT_EQ(OLUtils::resolutionString(), "2532*1170");
  EXPECT_EQ(OLUtils::timezone(), 8);
  EXPECT_EQ(OLUtils::timezoneString(), "8");
  EXPECT_EQ(OLUtils::countryString(), "CN");
  EXPECT_EQ(OLUtils::languageString(), "zh-Hans-CN");
  // The date follows the clock, so only its YYYY-MM-DD length is checked.
  EXPECT_EQ(OLUtils::dateString().size(), 10u);
  EXPECT_EQ(OLUtils::carrierString(), "中国移动");
  EXPECT_EQ(OLUtils::mccString(), "460");
  EXPECT_EQ(OLUtils::mncString(), "00");
  EXPECT_EQ(OLUtils::accessSubType(), "LTE");
  EXPECT_EQ(OLUtils::processName(), "Brenvik");
  EXPECT_EQ(OLUtils::deviceMacAddressString(), "02:00:00:00:00:00");
  EXPECT_FALSE(OLUtils::isPad());
  EXPECT_EQ(OLUtils::appShortVersionString(), "");

  const nlohmann::json battery = OLUtils::batteryInfo();
  // A level of 0.8, and the platform's unplugged state 1 reported as 0.
  EXPECT_EQ(battery["le"], 80);
  EXPECT_EQ(battery["st"], 0);
  // Holds only because the clock of the simulated device stands still between the two calls.
  EXPECT_EQ(battery["ts"], OLUtils::UTCIntervalMS());
  // Monitoring was off before the question and must be off again after it.
  EXPECT_FALSE(device_->isBatteryMonitoringEnabled());
}

TEST_F(OLUtilsDeviceTest, IdentifiersAnswerUntilTheServerSwitchesThemOff) {
  EXPECT_TRUE(foundation::isUUIDString(OLUtils::idfa()));
  EXPECT_EQ(OLUtils::olfa(), OLUtils::idfa());
  EXPECT_EQ(OLUtils::idfv(), device_->description().vendorIdentifier);
  EXPECT_FALSE(OLUtils::halvexid().empty());
  EXPECT_EQ(OLUtils::deviceJailBreakString(), "NO");

  switchOffEverything();
  // The identifier was cached by the calls above, so this shows that the switch is checked before
  // the cache.
  EXPECT_EQ(OLUtils::idfa(), "");
  EXPECT_EQ(OLUtils::idfv(), "");
  EXPECT_EQ(OLUtils::halvexid(), "");
  EXPECT_FALSE(OLUtils::isDeviceJailBreak());
}

TEST_F(OLUtilsDeviceTest, AWritablePrivateFolderMarksAModifiedSystem) {
  // The folder must exist before the first question, because isDeviceJailBreak keeps its first
  // answer.
  ASSERT_TRUE(foundation::createDirectory(*device_->systemPath("/private")));
  EXPECT_TRUE(OLUtils::isDeviceJailBreak());
  // The probe removes the file it wrote.
  EXPECT_FALSE(foundation::fileExists(*device_->systemPath("/private/olTest_Jailbreak.txt")));
}

}  // namespace
}  // namespace olcommon
