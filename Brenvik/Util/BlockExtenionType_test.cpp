/*
 * Pins the table of blocker kinds and the order of the list keys. The table is spelled out again
 * here, so a row moved out of step with the enum fails, and the second test checks that the kinds
 * together cover kAllListKeys.
 */
#include "Brenvik/Util/BlockExtenionType.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Util/ListKeys.h"

namespace brenvik {
namespace {

TEST(BlockExtenionTypeTest, KindTable) {
  struct Case {
    BlockExtenionType kind;
    std::vector<std::string_view> keys;
    std::string_view outputFile;
    std::string_view bundleIdentifier;
  };
  const std::vector<Case> cases = {
      {BlockExtenionType::ads, {"block_ads"}, "quellaryExt.json", "com.Mirrowan.Brenvik.Siftwell"},
      {BlockExtenionType::annoyances,
       {"block_annoyances", "block_comments", "block_adult", "block_images", "block_fonts"},
       "annoyBlockerExt.json",
       "com.Mirrowan.Brenvik.Nettlow"},
      {BlockExtenionType::trackers,
       {"block_trackers", "block_social"},
       "spoorlinExt.json",
       "com.Mirrowan.Brenvik.Spoorlin"},
      {BlockExtenionType::custom,
       {"block_whiteList", "block_blackList"},
       "tailorinExt.json",
       "com.Mirrowan.Brenvik.Tailorin"},
      {BlockExtenionType::region,
       {kLanguageListKeys.begin(), kLanguageListKeys.end()},
       "terravoxExt.json",
       "com.Mirrowan.Brenvik.Terravox"},
      {BlockExtenionType::safety,
       {"block_malware", "block_antiBlocker", "block_mining"},
       "gardwickExt.json",
       "com.Mirrowan.Brenvik.Gardwick"},
  };
  for (const Case& c : cases) {
    // Names the raw value of the kind in a failure, since the same three checks run for each case.
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto keys = listKeys(c.kind);
    EXPECT_EQ(std::vector<std::string_view>(keys.begin(), keys.end()), c.keys);
    EXPECT_EQ(outputFileName(c.kind), c.outputFile);
    EXPECT_EQ(extensionBundleIdentifier(c.kind), c.bundleIdentifier);
  }
}

TEST(BlockExtenionTypeTest, EveryListKeyFeedsExactlyOneKind) {
  std::map<std::string_view, int> kindsPerKey;
  for (BlockExtenionType kind : kAllBlockerKinds) {
    for (std::string_view key : listKeys(kind)) ++kindsPerKey[key];
  }
  // The sizes are compared first, so a kind that uses a key absent from kAllListKeys fails here;
  // the loop below would not notice it.
  ASSERT_EQ(kindsPerKey.size(), kAllListKeys.size());
  // A key that no kind uses is inserted with 0 by the lookup and fails, as does a shared key with
  // 2 or more.
  for (std::string_view key : kAllListKeys) EXPECT_EQ(kindsPerKey[key], 1) << key;
}

TEST(ListKeysTest, CompleteOrderIsFeatureLanguageCustomSafety) {
  EXPECT_EQ(kAllListKeys.front(), "block_ads");
  // The ads, tracker and annoyance kinds have 1, 2 and 5 keys, so these eight fill positions 0 to
  // 7 and the languages begin at 8.
  EXPECT_EQ(kAllListKeys[7], "block_fonts");
  EXPECT_EQ(kAllListKeys[8], "block_Arabic");
  EXPECT_EQ(kAllListKeys[25], "block_Korea");
  // The custom lists take 37 and 38, which leaves 8 to 36 for the languages and puts the safety
  // lists after them.
  EXPECT_EQ(kAllListKeys[37], "block_whiteList");
  EXPECT_EQ(kAllListKeys[38], "block_blackList");
  EXPECT_EQ(kAllListKeys.back(), "block_mining");
  EXPECT_EQ(ruleCountKey(listFileName("block_ads")), "block_ads.json_count");
}

}  // namespace
}  // namespace brenvik
