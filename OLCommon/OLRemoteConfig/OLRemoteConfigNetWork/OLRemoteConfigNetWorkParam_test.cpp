/*
 * Checks what the parameter record sends and when its values change. The first test sets up device
 * facts and an imprint for each case, refreshes the shared record and compares the whole JSON
 * object. The others change a setting behind the record and show that only a refresh picks it up,
 * while the time moves on without one.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"

#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"

namespace olcommon {
namespace {

class RemoteConfigParamTest : public testing::EnvelopeLayerTest {};

TEST_F(RemoteConfigParamTest, TheParametersDescribeTheDeviceTheLibraryAndTheServersIds) {
  struct Case {
    std::string name;
    double scale;
    std::map<std::string, std::optional<std::string>> imprint;
    long expectedWidth, expectedHeight;
    std::optional<std::string> expectedOlid;
    std::string expectedInstallDatetime;
  };
  const std::vector<Case> cases = {
      {"a scale-2 screen, after the server sent its ids", 2,
       {{"olid", "olid-1"}, {"install_datetime", "2026-01-02 03:04:05"}}, 750, 1334, "olid-1", "2026-01-02 03:04:05"},
      {"no device id from the server yet", 3, {}, 1125, 2001, std::nullopt, ""},
      {"a screen without a scale counts points", 0, {}, 375, 667, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relaunchLibrary();  // the install time is read once per process
    // A channel from the settings must not reach the parameters: the object expected below still
    // says "App Store".
    OLConfigureCache::sharedInstance().setChannel("Side Store");
    device::Description facts = device_->description();
    facts.screenSize = {375, 667};
    facts.screenScale = c.scale;
    facts.osVersion = "17.4";
    facts.preferredLanguages = {"de-CH", "en"};
    facts.regionCode = "CH";
    device_->setDescription(facts);
    storeImprint(c.imprint);

    OLRemoteConfigNetWorkParam& record = OLRemoteConfigNetWorkParam::shareInstance();
    // An explicit refresh keeps the case independent of whether the record was already made before
    // the facts above were set.
    record.getNewestParam();
    // The object is compared as a whole, so a surplus member fails the test just as a missing one
    // does. "dateTime" matches only if the clock reads the same here and inside param().
    nlohmann::json expected = {
        {"appkey", testing::kEnvelopeTestAppKey},
        {"appVersion", OLUtils::appShortVersionString()},
        {"channel", "App Store"},
        {"osVersion", "17.4"},
        {"brand", "apple"},
        {"deviceModel", OLUtils::deviceModelString()},
        {"language", "de-CH"},
        {"resolutionWidth", c.expectedWidth},
        {"resolutionHeight", c.expectedHeight},
        {"dateTime", OLUtils::UTCIntervalMS()},
        {"installDatetime", c.expectedInstallDatetime},
        {"sdkVersion", "7.2.5"},
    };
    // Added only when the imprint has an id; otherwise the comparison proves that the member is
    // absent, not null.
    if (c.expectedOlid) expected["olid"] = *c.expectedOlid;
    EXPECT_EQ(record.param(), expected) << "never a country, and the channel is always \"App Store\"";
    EXPECT_EQ(record.fields().country, "CH") << "kept, not sent";
  }
}

TEST_F(RemoteConfigParamTest, TheRecordKeepsItsValuesUntilRefreshedButTakesTheTimeAfresh) {
  OLRemoteConfigNetWorkParam& record = OLRemoteConfigNetWorkParam::shareInstance();
  const nlohmann::json before = record.param();
  // Changed after the record was filled, so the record must go on giving the first key until
  // getNewestParam runs.
  OLConfigureCache::sharedInstance().setAppkey("another-key");
  advanceClock(2500);

  const nlohmann::json unrefreshed = record.param();
  EXPECT_EQ(unrefreshed.at("appkey"), testing::kEnvelopeTestAppKey);
  // The difference is exactly the 2500 ms the clock was advanced, which shows that the time is
  // read per call and not kept in the record.
  EXPECT_EQ(unrefreshed.at("dateTime").get<std::uint64_t>(), before.at("dateTime").get<std::uint64_t>() + 2500);

  record.getNewestParam();
  EXPECT_EQ(record.param().at("appkey"), "another-key");
}

TEST_F(RemoteConfigParamTest, WithoutAnAppKeyTheMemberIsLeftOut) {
  OLConfigureCache::sharedInstance().setAppkey(std::nullopt);
  OLRemoteConfigNetWorkParam& record = OLRemoteConfigNetWorkParam::shareInstance();
  // The record may have been filled with a key earlier; the refresh has to clear it, not just skip
  // the missing value.
  record.getNewestParam();
  EXPECT_FALSE(record.param().contains("appkey"));
}

}  // namespace
}  // namespace olcommon
