/*
 * Stores switches, rule counts and domain lists on a temporary device and checks what UD reads
 * back, also after a relaunch and when no store can be opened. The fixture writes under the keys
 * UD reads: the list key for a switch, and a key derived from the list's file name for its count.
 * The last test needs no device and decodes archives directly.
 */
#include "Brenvik/Util/UD.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/Util/ListKeys.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

class UDTest : public ::testing::Test {
 protected:
  void turnOn(std::string_view key) { UD::store()->setBool(true, std::string(key)); }
  void setCount(std::string_view key, float count) {
    UD::store()->setFloat(count, ruleCountKey(listFileName(key)));
  }

  device::testing::TemporaryDevice device_;
};

// The seven switches split into 2 + 1 + 1 + 3: ads and fonts, Korea, whiteList, then mining,
// malware and antiBlocker. A stored false counts like a missing key.
TEST_F(UDTest, GroupCounts) {
  turnOn("block_ads");
  turnOn("block_fonts");
  turnOn("block_Korea");
  turnOn("block_whiteList");
  turnOn("block_mining");
  turnOn("block_malware");
  turnOn("block_antiBlocker");
  UD::store()->setBool(false, "block_trackers");
  EXPECT_EQ(UD::enabledFilterCount(), 2);
  EXPECT_EQ(UD::enabledLanguageCount(), 1);
  EXPECT_EQ(UD::customListState(), 1);
  EXPECT_EQ(UD::enabledSafetyCount(), 3);
  turnOn("block_blackList");
  EXPECT_EQ(UD::customListState(), 2);
}

// Each count is truncated before it is added: 12.9 gives 12, and 12 + 1000 + 0 = 1012.
TEST_F(UDTest, TotalRuleCountAddsTruncatedCountsOfListsThatAreOn) {
  turnOn("block_ads");
  setCount("block_ads", 12.9f);
  turnOn("block_Chinese");
  setCount("block_Chinese", 1000);
  turnOn("block_mining");  // on, but never counted: adds 0
  setCount("block_trackers", 500);  // counted, but off
  EXPECT_EQ(UD::totalRuleCount(), 1012);
}

TEST_F(UDTest, AllFortyTwoKeysCount) {
  for (std::string_view key : kAllListKeys) {
    turnOn(key);
    setCount(key, 1);
  }
  EXPECT_EQ(UD::totalRuleCount(), 42);
  // Ties the four groups to kAllListKeys: a key added there but to no group would make the two
  // totals differ.
  EXPECT_EQ(UD::enabledFilterCount() + UD::enabledLanguageCount() + UD::customListState() +
                UD::enabledSafetyCount(),
            42);
}

TEST_F(UDTest, ListDataRoundTripsAndRefusesOtherClasses) {
  EXPECT_EQ(UD::whiteList(), std::nullopt);
  UD::store()->setObject(BVListData({"example.com", "ads.example.org"}), kWhiteListDataKey);
  ASSERT_TRUE(UD::whiteList().has_value());
  EXPECT_EQ(UD::whiteList()->data(), (std::vector<std::string>{"example.com", "ads.example.org"}));
  EXPECT_EQ(UD::blackList(), std::nullopt);

  // Both writes go to the same key, first an archive of another class and then a plain string;
  // either reads as no list.
  UD::store()->setData(R"({"class":"NSString","data":["x"]})", kBlackListDataKey);
  EXPECT_EQ(UD::blackList(), std::nullopt);
  UD::store()->setString("example.com", kBlackListDataKey);
  EXPECT_EQ(UD::blackList(), std::nullopt);
}

TEST_F(UDTest, ValuesSurviveARelaunch) {
  turnOn("block_ads");
  setCount("block_ads", 7);
  // The relaunch changes the current device, so UD drops its cached store and the values have to
  // come from the store's file.
  device_.relaunch();
  EXPECT_EQ(UD::totalRuleCount(), 7);
}

// Real values are stored first, so the zeros and the missing list afterwards can only come from
// the absent store.
TEST_F(UDTest, AbsentStoreReadsDefaults) {
  turnOn("block_ads");
  setCount("block_ads", 7);
  UD::store()->setObject(BVListData({"example.com"}), kWhiteListDataKey);
  device_.relaunch();
  std::filesystem::remove_all(device_->libraryPath());
  ASSERT_TRUE(foundation::writeFile(device_->libraryPath(), "not a directory"));

  EXPECT_EQ(UD::store(), nullptr);
  EXPECT_EQ(UD::enabledFilterCount(), 0);
  EXPECT_EQ(UD::enabledLanguageCount(), 0);
  EXPECT_EQ(UD::customListState(), 0);
  EXPECT_EQ(UD::enabledSafetyCount(), 0);
  EXPECT_EQ(UD::totalRuleCount(), 0);
  EXPECT_EQ(UD::whiteList(), std::nullopt);
}

// With the right class, unusable data decodes to an empty list, and one bad element discards the
// rest: ["a.com",3] keeps nothing. A different class, a bare array or unreadable bytes give no
// object at all.
TEST(BVListDataTest, DecodesOnlyArraysOfStrings) {
  struct Case {
    std::string archive;
    std::optional<std::vector<std::string>> expected;  // nothing: not a BVListData
  };
  const std::vector<Case> cases = {
      {BVListData({"a.com", "b.com"}).toArchive(), std::vector<std::string>{"a.com", "b.com"}},
      {BVListData({}).toArchive(), std::vector<std::string>{}},
      {R"({"class":"BVListData","data":["a.com",3]})", std::vector<std::string>{}},
      {R"({"class":"BVListData","data":"a.com"})", std::vector<std::string>{}},
      {R"({"class":"BVListData"})", std::vector<std::string>{}},
      {R"({"class":"Other","data":["a.com"]})", std::nullopt},
      {R"(["a.com"])", std::nullopt},
      {"\xFF\x00garbage", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    std::optional<BVListData> decoded = BVListData::fromArchive(c.archive);
    ASSERT_EQ(decoded.has_value(), c.expected.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->data(), *c.expected);
    }
  }
}

}  // namespace
}  // namespace brenvik
