#include "OLCommon/OLInternalUtil.h"

#include <arpa/inet.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/LocationRecord.h"
#include "OLCommon/internal/ProcFacts.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/device/Connection.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/objc/Registry.h"
#include "platform/ui/Window.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using Family = device::InterfaceAddress::Family;

nlohmann::json dataOf(const std::string& bytes) {
  return nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

class OLInternalUtilTest : public testing::LibraryTest {
 protected:
  void changeDevice(const std::function<void(device::Description&)>& change) {
    device::Description facts = device_->currentDescription();
    change(facts);
    device_->setDescription(facts);
  }
  // The BSSIDs of the stored history, or nothing when it holds no archived array.
  std::optional<std::vector<std::string>> historyBSSIDs() {
    std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey("OLWValue");
    if (!stored || !stored->is_binary()) return std::nullopt;
    const std::vector<std::uint8_t>& bytes = stored->get_binary();
    std::optional<nlohmann::json> history = foundation::unarchivedObject(std::string(bytes.begin(), bytes.end()));
    if (!history || !history->is_array()) return std::nullopt;
    std::vector<std::string> bssids;
    for (const nlohmann::json& record : *history) bssids.push_back(record["bssid"]);
    return bssids;
  }
};

TEST_F(OLInternalUtilTest, DiskSystemAndMemoryBlocks) {
  const nlohmann::json disk = OLInternalUtil::Value1();
  EXPECT_GT(disk["t"].get<std::uint64_t>(), 0u);
  EXPECT_LE(disk["f"].get<std::uint64_t>(), disk["t"].get<std::uint64_t>());
  EXPECT_EQ(disk["ts"], OLUtils::UTCIntervalMS());

  const nlohmann::json system = OLInternalUtil::Value2();
  EXPECT_EQ(system.size(), 11u);
  EXPECT_EQ(system["tf"], "");
  EXPECT_EQ(system["s_fs"], 17);
  EXPECT_EQ(system["st"], internal::bootTime()->seconds);
  EXPECT_EQ(system["st_usec"], 0);
  EXPECT_EQ(system["hn"], OLUtils::md5("Ada's iPhone"));
  EXPECT_EQ(system["i_homd"], device_->sandboxPath().string());
  EXPECT_TRUE(system["i_boud"].is_string());
  EXPECT_EQ(system["i_simu"], 0);
  EXPECT_EQ(system["i_debu"], *internal::tracerAttached() ? 1 : 0);
  EXPECT_EQ(system["i_disp"], OLUtils::realAppDisplayNameString());

  const nlohmann::json memory = OLInternalUtil::Value4();
  EXPECT_EQ(memory["t"], internal::physicalMemory().value());
  EXPECT_GT(memory["f"].get<std::uint64_t>(), 0u);

  changeDevice([](device::Description& facts) { facts.name = ""; });
  EXPECT_EQ(OLInternalUtil::Value7(), "");
}

TEST_F(OLInternalUtilTest, OnlyAddressesOfTheTwoInterfacesAndTwoFamiliesAreRecorded) {
  const std::vector<device::InterfaceAddress> addresses = {
      {"lo0", Family::ipv4, "127.0.0.1", "255.0.0.0", std::nullopt, true},
      {"en0", Family::link, "a6:3f:9b:27:11:c4", "", std::nullopt, false},
      {"en0", Family::ipv4, "192.168.31.23", "255.255.255.0", "192.168.31.255", false},
      {"en1", Family::ipv4, "10.0.0.2", "255.0.0.0", "10.255.255.255", false},
      {"utun0", Family::ipv6, "fd00::1", "ffff::", std::nullopt, false},
      {"en0", Family::ipv6, "fe80::1", "ffff:ffff:ffff:ffff::", std::nullopt, false},
      {"pdp_ip0", Family::ipv4, "10.64.25.17", "255.255.255.255", std::nullopt, false},
      {"pdp_ip0", Family::ipv6, "2409:8900::17", "", std::nullopt, false},
  };
  EXPECT_EQ(OLInternalUtil::interfaceRecords(addresses), nlohmann::json::parse(R"([
      {"i_bc": "192.168.31.255", "i_ip": "192.168.31.23", "i_nm": "255.255.255.0", "i_if": "en0"},
      {"i_bc": "", "i_ip": "fe80::1", "i_nm": "ffff:ffff:ffff:ffff::", "i_if": "en0"},
      {"i_ip": "10.64.25.17", "i_nm": "255.255.255.255", "i_if": "pdp_ip0"},
      {"i_bc": "", "i_ip": "2409:8900::17", "i_nm": "", "i_if": "pdp_ip0"}])"));
}

TEST_F(OLInternalUtilTest, AWifiRecordNamesTheNetworkOnlyOnWifi) {
  nlohmann::json record = OLInternalUtil::getwinfo();
  EXPECT_EQ(record["bssid"], "a4:5e:60:c1:2b:7f");
  EXPECT_EQ(record["ssid"], "Lindqvist-5G");
  EXPECT_EQ(record["rssi"], 0);
  EXPECT_EQ(record["sta"], 0u);
  EXPECT_EQ(record["ts"], OLUtils::UTCIntervalMS());
  EXPECT_EQ(record["i_winfo"].size(), 2u);
  EXPECT_EQ(record["i_winfo"][0]["i_if"], "en0");

  device_->setConnection(device::ConnectionKind::cellular);
  record = OLInternalUtil::getwinfo();
  EXPECT_EQ(record["bssid"], "");
  EXPECT_EQ(record["ssid"], "");
  EXPECT_EQ(record["i_winfo"][1]["i_if"], "pdp_ip0");
  device_->setConnection(device::ConnectionKind::none);
  EXPECT_EQ(OLInternalUtil::getwinfo()["i_winfo"], nlohmann::json::array());
}

TEST_F(OLInternalUtilTest, TheHistoryGainsOnlyNewNonEmptyBSSIDs) {
  EXPECT_EQ(OLInternalUtil::getwinfoValue()["wl"].size(), 1u) << "a fresh record while none is stored";
  OLInternalUtil& util = OLInternalUtil::sharedInstance();
  util.networkchange();
  EXPECT_THAT(historyBSSIDs(), ::testing::Optional(ElementsAre("a4:5e:60:c1:2b:7f")));
  util.networkchange();
  EXPECT_EQ(historyBSSIDs()->size(), 1u) << "the same network again";

  changeDevice([](device::Description& facts) { facts.wifiBSSID = "00:11:22:33:44:55"; });
  util.networkchange();
  device_->setConnection(device::ConnectionKind::cellular);
  util.networkchange();
  EXPECT_THAT(historyBSSIDs(), ::testing::Optional(ElementsAre("a4:5e:60:c1:2b:7f", "00:11:22:33:44:55")));
  const nlohmann::json value = OLInternalUtil::getwinfoValue();
  ASSERT_EQ(value["wl"].size(), 2u);
  EXPECT_EQ(value["wl"][1]["ssid"], "Lindqvist-5G");
}

TEST_F(OLInternalUtilTest, TheSharedInstanceFollowsReachabilityChanges) {
  OLConfigureCache::sharedInstance();
  OLInternalUtil::sharedInstance();
  device_->setConnection(device::ConnectionKind::cellular);
  drain();
  EXPECT_THAT(historyBSSIDs(), ::testing::Optional(ElementsAre(""))) << "first stored whatever it is";
  device_->setConnection(device::ConnectionKind::wifi);
  drain();
  EXPECT_THAT(historyBSSIDs(), ::testing::Optional(ElementsAre("", "a4:5e:60:c1:2b:7f")));
}

TEST_F(OLInternalUtilTest, AStoredHistoryOfAnotherKind) {
  struct Case {
    const char* name;
    nlohmann::json stored;
    bool freshRecord;      // getwinfoValue makes one up instead of reading
    bool replacedByChange;  // networkchange stores a new history over it
  };
  const Case cases[] = {
      {"a text", "seen", true, true},
      {"a dictionary", {{"wl", 1}}, true, true},
      {"archived dictionary", dataOf(foundation::archivedData({{"bssid", "x"}})), false, false},
      {"junk data", dataOf("\x00\x01junk"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OLConfigureCache::setObject(c.stored, "OLWValue");
    const nlohmann::json value = OLInternalUtil::getwinfoValue();
    EXPECT_EQ(value.contains("wl"), c.freshRecord);
    if (!c.freshRecord) {
      EXPECT_EQ(value, nlohmann::json::object());
    }
    OLInternalUtil::sharedInstance().networkchange();
    if (c.replacedByChange) {
      EXPECT_THAT(historyBSSIDs(), ::testing::Optional(ElementsAre("a4:5e:60:c1:2b:7f")));
    } else {
      EXPECT_EQ(OLConfigureCache::objectWithKey("OLWValue"), c.stored) << "left as it was";
    }
  }
}

TEST_F(OLInternalUtilTest, TheLastLocationIsDecryptedFromTheStore) {
  const nlohmann::json fix = {{"lng", 121.4737}, {"lat", 31.2304}, {"ts", 1700000000123u}};
  struct Case {
    const char* name;
    std::optional<nlohmann::json> stored;
    nlohmann::json expected;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, nlohmann::json::object()},
      {"a text", "amap", nlohmann::json::object()},
      {"an array", nlohmann::json::array({1}), nlohmann::json::object()},
      {"a legacy dictionary", nlohmann::json{{"lng", 1.5}}, nlohmann::json{{"lng", 1.5}}},
      {"a sealed fix", internal::sealedLocation(fix), fix},
      {"data as text", nlohmann::json{{"data", "abc"}}, nlohmann::json::object()},
      {"junk data", nlohmann::json{{"data", dataOf("0123456789abcdef")}}, nlohmann::json::object()},
      {"a sealed array", internal::sealedLocation(nlohmann::json::array({1, 2})), nlohmann::json::object()},
      {"a sealed empty dictionary", internal::sealedLocation(nlohmann::json::object()), nlohmann::json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OLConfigureCache::removeObjectForKey("amaploc");
    if (c.stored) OLConfigureCache::setObject(*c.stored, "amaploc");
    EXPECT_EQ(OLInternalUtil::Value8(), c.expected);
  }
  EXPECT_EQ(internal::locationKeyBytes(), std::string("kedvorlix\0\0\0\0\0\0\0", 16));
}

TEST_F(OLInternalUtilTest, TheDeviceInformationContentCarriesEveryBlock) {
  EXPECT_EQ(OLEnvelopeBuild::sharedInstance().buildInternalData(), (nlohmann::json{{"inner", nlohmann::json::object()}}))
      << "before activation";
  OLConfigureCache::setObject("YES", "olZeroKey");
  nlohmann::json inner = OLEnvelopeBuild::sharedInstance().buildInternalData()["inner"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : inner.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("by", "mem", "sd", "sinfo", "winfo")) << "no location yet";
  EXPECT_EQ(inner["winfo"]["wl"][0]["bssid"], "a4:5e:60:c1:2b:7f");

  OLConfigureCache::setObject(*internal::sealedLocation({{"lng", 1.0}, {"lat", 2.0}, {"ts", 3}}), "amaploc");
  EXPECT_EQ(OLEnvelopeBuild::sharedInstance().buildInternalData()["inner"]["lbs"],
            (nlohmann::json{{"lng", 1.0}, {"lat", 2.0}, {"ts", 3}}));

  switchOffEverything();
  inner = OLEnvelopeBuild::sharedInstance().buildInternalData()["inner"];
  EXPECT_FALSE(inner.contains("winfo"));
  EXPECT_FALSE(inner.contains("lbs"));
  EXPECT_FALSE(OLInternalUtil::Value3());
  EXPECT_FALSE(OLInternalUtil::Value8());
}

TEST_F(OLInternalUtilTest, AddressesAreWrittenInTheirStandardText) {
  in_addr v4{};
  ASSERT_EQ(inet_pton(AF_INET, "192.168.1.20", &v4), 1);
  EXPECT_EQ(OLInternalUtil::formatIPV4Address(v4), "192.168.1.20");
  for (const char* text : {"::1", "fe80::1c2a:3bff:fe4d:5e6f", "2001:db8::8a2e:370:7334", "::ffff:10.0.0.1"}) {
    in6_addr v6{};
    ASSERT_EQ(inet_pton(AF_INET6, text, &v6), 1);
    EXPECT_EQ(OLInternalUtil::formatIPV6Address(v6), text);
  }
}

TEST_F(OLInternalUtilTest, ATapOnTheKeyWindowIsTimedOnceTheRecognizerIsAttached) {
  OLInternalUtil& util = OLInternalUtil::sharedInstance();
  util.appActivate();
  EXPECT_EQ(util.testTapRecognizer(), nullptr) << "no key window yet";
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  util.appActivate();
  util.appActivate();
  ASSERT_EQ(window->gestureRecognizers().size(), 1u);
  EXPECT_EQ(window->gestureRecognizers()[0], util.testTapRecognizer());
  EXPECT_TRUE(window->gestureRecognizers()[0]->begin());
  device_->dispatch().runFor(0.25);
  EXPECT_TRUE(window->gestureRecognizers()[0]->begin());
  const std::uint64_t now = OLUtils::UTCIntervalMS();
  EXPECT_THAT(util.muttaparray(), ElementsAre(now - 250, now));
}

TEST_F(OLInternalUtilTest, TheMotionHelpersReachTheManagerByNameAndReadNothingAsZero) {
  auto calls = std::make_shared<std::vector<std::string>>();
  objc::ClassRegistrar gyro{objc::Class("TestMotionManager")
                                .instanceMethod("isGyroAvailable", [](objc::Object&, const objc::Arguments&) -> objc::Value { return true; })
                                .instanceMethod("stopGyroUpdates", [calls](objc::Object&, const objc::Arguments&) -> objc::Value {
                                  calls->push_back("stop");
                                  return {};
                                })
                                .instanceMethod("setGyroUpdateInterval:", [calls](objc::Object&, const objc::Arguments& a) -> objc::Value {
                                  calls->push_back("interval " + std::to_string(a.at(0).plist().get<double>()));
                                  return {};
                                })
                                .instanceMethod("rotationRate", [](objc::Object&, const objc::Arguments&) -> objc::Value {
                                  return nlohmann::json{{"x", 0.5}, {"y", -1}, {"z", 2.25}};
                                })};
  objc::ClassRegistrar still{objc::Class("TestStillObject")};
  const std::shared_ptr<objc::Object> manager = objc::lookUpClass("TestMotionManager")->makeInstance();
  EXPECT_TRUE(OLInternalUtil::isGAvailable(manager));
  OLInternalUtil::setObj(manager, 0.1);
  OLInternalUtil::stopGyroUpdates(manager);
  EXPECT_EQ(OLInternalUtil::getrotationRateWithObj(manager), (OLInternalUtil::RotationRate{0.5, -1, 2.25}));
  EXPECT_THAT(*calls, ElementsAre("interval 0.100000", "stop"));

  for (const std::shared_ptr<objc::Object>& silent : {objc::lookUpClass("TestStillObject")->makeInstance(),
                                                       std::shared_ptr<objc::Object>()}) {
    EXPECT_FALSE(OLInternalUtil::isGAvailable(silent));
    OLInternalUtil::setObj(silent, 1);
    OLInternalUtil::stopGyroUpdates(silent);
    EXPECT_EQ(OLInternalUtil::getrotationRateWithObj(silent), OLInternalUtil::RotationRate{});
  }
}

}  // namespace
}  // namespace olcommon
