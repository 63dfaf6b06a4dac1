/*
 * Runs real rebuilds on list files in a temporary device's rules directory and compares the output
 * file's bytes or parsed JSON. The fixture creates the directory and a usable ignore list, so the
 * fallback works unless a test removes it. A list takes part once its switch is set in the store,
 * and its file must then exist. Failure cases put an earlier output in place first, then check
 * both the returned error and that this output survived. The last tests cover the outcome kept for
 * a reload and the gate that holds a rebuild back during an install.
 */
#include "Brenvik/Util/RuleMerge.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/RuleInstallGate.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FileSizeLimit.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Holds no whitespace, so an output can be compared byte for byte with concatenated rules. The
// filter goes in unescaped and must not contain a quote or backslash.
std::string rule(const std::string& filter) {
  return R"({"trigger":{"url-filter":")" + filter + R"("},"action":{"type":"block"}})";
}

const std::string kIgnoreRules = "[" + rule("^ignore:") + "]";
// No list or ignore rule here uses this filter, so finding it after a rebuild proves that the file
// was not replaced.
const std::string kPreviousOutput = "[" + rule("previous") + "]";

class RuleMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device is a member and so exists before SetUp runs, which lets the directory be asked of
    // it here.
    rules_ = *rulesDirectoryURL();
    ASSERT_TRUE(foundation::createDirectory(rules_));
    writeRules(kIgnoreListFileName, kIgnoreRules);
  }

  // ASSERT_TRUE returns from this helper only; after a failed write the calling test is marked
  // failed but carries on.
  void writeRules(const std::string& fileName, const std::string& bytes) {
    ASSERT_TRUE(foundation::writeFileAtomically(rules_ / fileName, bytes));
  }
  void writeList(const std::string& key, const std::string& bytes) { writeRules(listFileName(key), bytes); }
  void turnOn(const std::string& key) { UD::store()->setBool(true, key); }
  std::optional<std::string> output(BlockExtenionType kind) {
    return foundation::readFile(rules_ / outputFileName(kind));
  }

  device::testing::TemporaryDevice device_;
  fs::path rules_;
};

// With no list on, the merged count is still 0 when the fallback is decided. Success is reported
// as nullopt.
TEST_F(RuleMergeTest, NothingOnWritesTheIgnoreRules) {
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  EXPECT_EQ(json::parse(*output(BlockExtenionType::ads)), json::parse(kIgnoreRules));
}

// The list block_comments has a file but is off, so its rule must not appear. The rule "shared"
// stands in both enabled lists and stays twice: a1, shared, then shared, f2 make four rules. The
// byte comparison also shows that the spaces and newlines of block_fonts are dropped.
TEST_F(RuleMergeTest, EnabledListsConcatenateInMergeOrderKeepingDuplicates) {
  writeList("block_annoyances", "[" + rule("a1") + "," + rule("shared") + "]");
  writeList("block_comments", "[" + rule("never-read") + "]");
  writeList("block_fonts", "[\n  " + rule("shared") + " ,\n  " + rule("f2") + "\n]\n");
  turnOn("block_fonts");  // switched on first, merged last
  turnOn("block_annoyances");

  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::annoyances), std::nullopt);
  EXPECT_EQ(*output(BlockExtenionType::annoyances),
            "[" + rule("a1") + "," + rule("shared") + "," + rule("shared") + "," + rule("f2") + "]");
}

// Each list holds one rule named after its own key, so two lists merged in the wrong order would
// show up in the comparison.
TEST_F(RuleMergeTest, RegionMergesAllLanguageListsInGroupOrder) {
  json expected = json::array();
  for (std::string_view key : kLanguageListKeys) {
    writeList(std::string(key), "[" + rule(std::string(key)) + "]");
    turnOn(std::string(key));
    expected.push_back(json::parse(rule(std::string(key))));
  }
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::region), std::nullopt);
  EXPECT_EQ(json::parse(*output(BlockExtenionType::region)), expected);
}

// An empty array is valid but adds 0 elements, which leaves the count at 0 and brings in the
// ignore rules. The ads list is scanned even when it has two bytes, since only the two user lists
// have that shortcut.
TEST_F(RuleMergeTest, EmptyEnabledListsFallBackToTheIgnoreRules) {
  struct Case {
    BlockExtenionType kind;
    std::string key;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {BlockExtenionType::ads, "block_ads", "[]"},
      {BlockExtenionType::ads, "block_ads", " [ ] \n"},
      {BlockExtenionType::custom, "block_whiteList", "[]"},
      // Two bytes in a user list are skipped unread, whatever they are.
      {BlockExtenionType::custom, "block_blackList", "{}"},
  };
  // Files and switches carry over from case to case: the last one runs with block_whiteList still
  // on and holding "[]", which adds nothing after the ignore rules.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.bytes);
    writeList(c.key, c.bytes);
    turnOn(c.key);
    ASSERT_EQ(rebuildBlockerRules(c.kind), std::nullopt);
    EXPECT_EQ(json::parse(*output(c.kind)), json::parse(kIgnoreRules));
  }
}

// The empty allow list is skipped before anything is appended, so no comma follows the user's
// rule.
TEST_F(RuleMergeTest, UserListsAreMergedWhenNotEmpty) {
  writeList("block_whiteList", "[]");
  writeList("block_blackList", "[" + rule("user") + "]");
  turnOn("block_whiteList");
  turnOn("block_blackList");
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::custom), std::nullopt);
  EXPECT_EQ(*output(BlockExtenionType::custom), "[" + rule("user") + "]");
}

// Safari lets an allow rule undo only the earlier rules of its own blocker.
TEST_F(RuleMergeTest, TheAllowListEndsEveryKindsRulesWhileItIsOn) {
  writeList("block_ads", "[" + rule("ads") + "]");
  writeList("block_blackList", "[" + rule("user") + "]");
  writeList("block_whiteList", "[" + rule("allow") + "]");
  for (const char* key : {"block_ads", "block_blackList", "block_whiteList"}) turnOn(key);

  for (BlockExtenionType kind : kAllBlockerKinds) ASSERT_EQ(rebuildBlockerRules(kind), std::nullopt);
  EXPECT_EQ(*output(BlockExtenionType::ads), "[" + rule("ads") + "," + rule("allow") + "]");
  EXPECT_EQ(*output(BlockExtenionType::custom), "[" + rule("user") + "," + rule("allow") + "]");
  // The fallback is decided before the allow list is appended, so an allow rule on its own does
  // not keep the ignore rules out.
  EXPECT_EQ(json::parse(*output(BlockExtenionType::region)),
            json::parse("[" + rule("^ignore:") + "," + rule("allow") + "]"))
      << "nothing on: the ignore rules, then the allow list";

  // The allow list can add nothing in two ways: switched on but empty, then filled but switched
  // off.
  writeList("block_whiteList", "[]");
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  EXPECT_EQ(*output(BlockExtenionType::ads), "[" + rule("ads") + "]");
  writeList("block_whiteList", "[" + rule("allow") + "]");
  UD::store()->setBool(false, "block_whiteList");
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  EXPECT_EQ(*output(BlockExtenionType::ads), "[" + rule("ads") + "]");
}

// Every way a rebuild can fail leaves the previous output byte for byte and says why.
TEST_F(RuleMergeTest, FailedRebuildKeepsThePreviousOutput) {
  struct Case {
    std::string name;
    std::optional<std::string> adsList;  // nothing: the file is missing
    bool adsOn;
    bool ignoreListPresent;
    RebuildError expected;
  };
  // The truncated list breaks off 20 characters into its second rule, so a complete first rule
  // does not make the list acceptable. In the UTF-8 case 0xC3 opens a two-byte sequence that 0x28
  // cannot continue. The two ignore-list cases get past the lists, one with an empty array and one
  // with nothing on, and fail at the fallback.
  const std::vector<Case> cases = {
      {"missing list", std::nullopt, true, true, RebuildError::listUnreadable},
      {"object", R"({"trigger":{}})", true, true, RebuildError::listInvalid},
      {"truncated", "[" + rule("x") + "," + rule("y").substr(0, 20), true, true,
       RebuildError::listInvalid},
      {"empty file", "", true, true, RebuildError::listInvalid},
      {"not JSON", "<html>", true, true, RebuildError::listInvalid},
      {"bad UTF-8", "[\"\xC3\x28\"]", true, true, RebuildError::listInvalid},
      {"no ignore list", "[]", true, false, RebuildError::ignoreListUnusable},
      {"nothing on, no ignore list", std::nullopt, false, false, RebuildError::ignoreListUnusable},
  };
  // The cases share one device, so the output, the list file, its switch and the ignore list are
  // all set afresh each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The literal name pins what outputFileName gives for the ads kind, because output() reads
    // through that function.
    writeRules("quellaryExt.json", kPreviousOutput);
    foundation::removeItem(rules_ / "block_ads.json");
    if (c.adsList) writeList("block_ads", *c.adsList);
    UD::store()->setBool(c.adsOn, "block_ads");
    if (c.ignoreListPresent) {
      writeRules(kIgnoreListFileName, kIgnoreRules);
    } else {
      foundation::removeItem(rules_ / kIgnoreListFileName);
    }

    EXPECT_EQ(rebuildBlockerRules(BlockExtenionType::ads), c.expected);
    EXPECT_EQ(output(BlockExtenionType::ads), kPreviousOutput);
    // The 1 is the previous output. With the ignore list and an ads list present the directory
    // holds 3 files; in the last case, with neither, it holds 1.
    EXPECT_EQ(foundation::subpathsOfDirectory(rules_)->size(), c.ignoreListPresent + 1 + c.adsList.has_value())
        << "temporary files left behind";
  }
}

TEST_F(RuleMergeTest, UnreadableIgnoreListIsAFailure) {
  writeRules("quellaryExt.json", kPreviousOutput);
  foundation::removeItem(rules_ / kIgnoreListFileName);
  // A directory under the file's name exists but cannot be read as a file, which must count the
  // same as a missing ignore list.
  ASSERT_TRUE(foundation::createDirectory(rules_ / kIgnoreListFileName));
  EXPECT_EQ(rebuildBlockerRules(BlockExtenionType::ads), RebuildError::ignoreListUnusable);
  EXPECT_EQ(output(BlockExtenionType::ads), kPreviousOutput);
}

TEST_F(RuleMergeTest, WriteFailureKeepsThePreviousOutput) {
  writeRules("quellaryExt.json", kPreviousOutput);
  std::string big = "[" + rule("a");
  // Gives 2001 rules of more than 55 bytes each, over 110,000 bytes in all and far past the limit
  // set below.
  for (int i = 0; i < 2000; ++i) big += "," + rule("rule" + std::to_string(i));
  writeList("block_ads", big + "]");
  turnOn("block_ads");
  {
    // The limit covers the rebuild alone: the list itself is larger than 4096 bytes and has to be
    // written before it applies.
    foundation::testing::FileSizeLimit limit(4096);
    EXPECT_EQ(rebuildBlockerRules(BlockExtenionType::ads), RebuildError::writeFailed);
  }
  EXPECT_EQ(output(BlockExtenionType::ads), kPreviousOutput);
  // The three files are the ignore list, the ads list and the previous output.
  EXPECT_EQ(foundation::subpathsOfDirectory(rules_)->size(), 3u) << "temporary file left behind";
}

TEST_F(RuleMergeTest, MissingStoreMeansEveryListIsOff) {
  writeList("block_ads", "[" + rule("ads") + "]");
  turnOn("block_ads");
  // UD keeps its store for as long as the device stays the same, so without a relaunch the cached
  // one would still answer.
  device_.relaunch();
  // The library directory becomes a file, so the store cannot be created on this launch.
  fs::remove_all(device_->libraryPath());
  ASSERT_TRUE(foundation::writeFile(device_->libraryPath(), "not a directory"));
  ASSERT_EQ(UD::store(), nullptr);
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  EXPECT_EQ(json::parse(*output(BlockExtenionType::ads)), json::parse(kIgnoreRules));
}

// Builds its own device because the fixture's SetUp dereferences the rules directory, which is
// absent here. The container is checked before any list, so a kind with nothing switched on fails
// in the same way.
TEST(RuleMergeWithoutContainerTest, WritesNothing) {
  device::Description description;
  description.hasAppGroupContainer = false;
  device::testing::TemporaryDevice device(device::Device::ClockKind::virtualTime, description);
  UD::store()->setBool(true, "block_ads");
  EXPECT_EQ(rebuildBlockerRules(BlockExtenionType::ads), RebuildError::noContainer);
  EXPECT_EQ(rebuildBlockerRules(BlockExtenionType::safety), RebuildError::noContainer);
}

// Each kind has its own slot: asking for ads finds nothing and leaves the trackers error in place
// for the next call.
TEST_F(RuleMergeTest, TheFollowingReloadTakesTheOutcomeOnce) {
  foundation::removeItem(rules_ / kIgnoreListFileName);
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::trackers), RebuildError::ignoreListUnusable);
  EXPECT_EQ(takeRebuildError(BlockExtenionType::ads), std::nullopt);
  EXPECT_EQ(takeRebuildError(BlockExtenionType::trackers), RebuildError::ignoreListUnusable);
  EXPECT_EQ(takeRebuildError(BlockExtenionType::trackers), std::nullopt);

  // A later success overwrites an error that no reload has taken.
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::trackers), RebuildError::ignoreListUnusable);
  writeRules(kIgnoreListFileName, kIgnoreRules);
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::trackers), std::nullopt);
  EXPECT_EQ(takeRebuildError(BlockExtenionType::trackers), std::nullopt);
}

// An install still writing the list files holds the merge back until it is done.
TEST_F(RuleMergeTest, WaitsForARunningInstall) {
  turnOn("block_ads");
  // The ticket is taken before the thread starts, so the rebuild cannot pass the gate early. If it
  // did, it could find block_ads.json missing and return listUnreadable.
  std::shared_ptr<void> install = beginRuleInstall();
  // Starts as an error so that nullopt can only come from the rebuild; it is read after the join.
  std::optional<RebuildError> result = RebuildError::writeFailed;
  std::thread rebuild([&] { result = rebuildBlockerRules(BlockExtenionType::ads); });
  writeList("block_ads", "[" + rule("installed") + "]");
  install.reset();
  rebuild.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(*output(BlockExtenionType::ads), "[" + rule("installed") + "]");
}

// The work is never called: clearing the function destroys the lambda and with it the last ticket.
// A ticket that stayed alive would show as a hang in the wait, not as a failed expectation.
TEST(RuleInstallGateTest, DroppedInstallWorkReleasesTheGate) {
  std::function<void()> work = [ticket = beginRuleInstall()] {};
  work = nullptr;
  waitForRuleInstalls();
}

}  // namespace
}  // namespace brenvik
