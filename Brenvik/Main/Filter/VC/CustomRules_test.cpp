/*
 * Follows user lists from domains to rule text, rule files, merged blocker output and the rules
 * the blockers have loaded. The first test compares exact text and needs no fixture. The others
 * save through the fixture's store and directory, using runFor to let time pass between a save and
 * its later effects. The causes of a failed save share one parameterised test, whose arrange sets
 * up the cause before the save runs.
 */
#include "Brenvik/Main/Filter/VC/CustomRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/testing/FilterScreenTest.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "Brenvik/Util/BlockerReload.h"
#include "platform/foundation/Files.h"

namespace brenvik {
namespace {

// The keys stand in alphabetical order, although makeDomainRule names url-filter before if-domain:
// nlohmann::json sorts object members by default. The comparisons are exact, so the order matters.
const std::string kAllowExample =
    R"({"action":{"type":"ignore-previous-rules"},"trigger":{"if-domain":["*example.com"],"url-filter":".*"}})";
const std::string kBlockExample =
    R"({"action":{"type":"block"},"trigger":{"if-domain":["*example.com"],"url-filter":".*"}})";

TEST(CustomRulesTest, RuleFilesAreOneRulePerDomainInOrder) {
  struct Case {
    std::vector<std::string> domains;
    bool isWhite;
    std::string bytes;
  };
  // Order and duplicates are kept: b.com, a.com, b.com gives three rules, with b.com first and
  // last.
  const std::vector<Case> cases = {
      {{}, true, "[]"},
      {{}, false, "[]"},
      {{"example.com"}, true, "[" + kAllowExample + "]"},
      {{"example.com"}, false, "[" + kBlockExample + "]"},
      {{"b.com", "a.com", "b.com"},
       false,
       "[" + testing::blockRule("b.com") + "," + testing::blockRule("a.com") + "," + testing::blockRule("b.com") + "]"},
      // Stored before links were cut to their host name.
      {{"https://Ex.com/x"}, false, "[" + testing::blockRule("ex.com") + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    foundation::Result<std::string> text = customRulesText(c.domains, c.isWhite);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), c.bytes);
  }
  // The byte C3 opens a two-byte UTF-8 sequence that is never completed, so serialising must
  // return an error.
  EXPECT_FALSE(customRulesText({"bad\xC3"}, true).ok());
}

class CustomRulesSaveTest : public testing::FilterScreenTest {
 protected:
  // Each test starts with the list files in place for the merge and a screen on display for the
  // progress messages.
  void SetUp() override {
    writeLists();
    showInNavigation(std::make_shared<BaseViewController>());
  }
  void storeList(const char* dataKey, std::vector<std::string> domains) {
    store()->setObject(BVListData(std::move(domains)), dataKey);
  }
};

// Safari applies an allow rule only to earlier rules of its own blocker, so the allow list ends
// every blocker's rules.
TEST_F(CustomRulesSaveTest, SavedListsEndUpInSafari) {
  // The switches decide what is merged, apart from the stored domains: here the ads list and both
  // user lists are on.
  store()->setBool(true, "block_ads");
  store()->setBool(true, "block_whiteList");
  store()->setBool(true, "block_blackList");
  storeList(kBlackListDataKey, {"tracker.example", "ads.example"});
  storeList(kWhiteListDataKey, {"example.com"});

  // The file can be read as soon as the call returns; only the reload that follows takes time.
  saveCustomRules(false, "block_blackList.json");
  EXPECT_EQ(readRules("block_blackList.json"),
            "[" + testing::blockRule("tracker.example") + "," + testing::blockRule("ads.example") + "]");
  // This lets the first save's display run out, so the progress line checked below belongs to the
  // second save.
  runFor(2.5);
  saveCustomRules(true, "block_whiteList.json");
  EXPECT_EQ(readRules("block_whiteList.json"), "[" + kAllowExample + "]");
  EXPECT_EQ(output(BlockExtenionType::custom),
            "[" + testing::blockRule("tracker.example") + "," + testing::blockRule("ads.example") + "," + kAllowExample + "]");
  EXPECT_EQ(output(BlockExtenionType::ads), "[" + ruleOf("block_ads") + "," + kAllowExample + "]");
  // No region list is switched on, so the ignore list's rule stands in for one, and the allow rule
  // still comes last.
  EXPECT_EQ(output(BlockExtenionType::region), "[" + ruleOf("ignore") + "," + kAllowExample + "]");
  EXPECT_EQ(progressLine(), "progress [spinner] \"Safari正在处理规则\"");

  runFor(1.0);
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
  for (BlockExtenionType kind : kAllBlockerKinds) {
    SCOPED_TRACE(std::string(outputFileName(kind)));
    EXPECT_EQ(loadedRules(kind), output(kind));
    EXPECT_EQ(blocker(kind)->lastError, std::nullopt);
  }
  // Three is the two block rules plus the allow rule; the two for ads are the single rule of its
  // list plus the allow rule.
  EXPECT_EQ(blocker(BlockExtenionType::custom)->ruleCount, 3u);
  EXPECT_EQ(blocker(BlockExtenionType::ads)->ruleCount, 2u) << "the allow rule counts within Safari's limit";
  size_t displays = 0;
  // The comparison adds 1 for a record that shows a display and 0 for any other action.
  for (const device::Record& record : device_->records("progress-hud")) displays += record.details["action"] == "show";
  EXPECT_EQ(displays, 2u) << "one display per save";
}

TEST_F(CustomRulesSaveTest, TheSaveRunsATenthOfASecondLater) {
  storeList(kBlackListDataKey, {"example.com"});
  scheduleCustomRulesSave(false);
  // At 0.099 s the save is still pending, and the further 0.001 s completes the 0.1 s delay, so
  // the two checks fix the moment from both sides.
  runFor(0.099);
  EXPECT_EQ(readRules("block_blackList.json"), std::nullopt);
  runFor(0.001);
  EXPECT_EQ(readRules("block_blackList.json"), "[" + kBlockExample + "]");
  // The rule file is written even with the list's switch off; it is the merge that leaves the list
  // out and falls back to the ignore rule.
  EXPECT_EQ(output(BlockExtenionType::custom), "[" + ruleOf("ignore") + "]") << "the list is off";
}

// Whatever stops the save, no file changes, nothing is rebuilt and the failure shows.
enum class SaveFailure { noSettingsStore, noAppGroupContainer, unwritableFile };

// These strings end up in the test names, where GoogleTest accepts no spaces or punctuation, and
// they must differ from each other.
std::string failureName(SaveFailure failure) {
  switch (failure) {
    case SaveFailure::noSettingsStore:
      return "NoSettingsStore";
    case SaveFailure::noAppGroupContainer:
      return "NoAppGroupContainer";
    case SaveFailure::unwritableFile:
      return "UnwritableFile";
  }
  return "";
}

class CustomRulesSaveFailureTest : public testing::FilterScreenTest, public ::testing::WithParamInterface<SaveFailure> {
 protected:
  // The list's rule file as it was before the save, when there is a container.
  std::optional<std::string> arrange() {
    // This domain is in none of the lists stored here, so any rewrite of the file would change its
    // contents.
    const std::string previous = "[" + testing::blockRule("previous.example") + "]";
    switch (GetParam()) {
      case SaveFailure::noSettingsStore:
        breakSettingsStore();
        writeLists();
        writeRules("block_blackList.json", previous);
        return previous;
      case SaveFailure::noAppGroupContainer:
        removeAppGroupContainer();
        // The store works and holds a domain, which leaves the missing container as the only
        // reason for the save to fail.
        store()->setObject(BVListData({"example.com"}), kBlackListDataKey);
        return std::nullopt;
      case SaveFailure::unwritableFile:
        writeLists();
        store()->setObject(BVListData({"example.com"}), kBlackListDataKey);
        // A directory where the file goes cannot be replaced by it.
        EXPECT_TRUE(foundation::createDirectory(rules() / "block_blackList.json"));
        return std::nullopt;
    }
    return std::nullopt;
  }
};

TEST_P(CustomRulesSaveFailureTest, ChangesNothingAndShowsTheFailure) {
  const std::optional<std::string> previous = arrange();
  showInNavigation(std::make_shared<BaseViewController>());
  saveCustomRules(false, "block_blackList.json");
  // The failure shows before the call returns, and 2.5 s later it has disappeared without any
  // action.
  EXPECT_EQ(progressLine(), std::string("progress [error] \"") + kRebuildFailedText + "\"");
  runFor(2.5);
  EXPECT_EQ(progressLine(), "");
  EXPECT_EQ(blocker(BlockExtenionType::custom)->ruleCount, std::nullopt) << "Safari was not asked";
  // Without a container there is no directory to look into, so the file checks are left out for
  // that cause.
  if (rulesDirectoryURL()) {
    EXPECT_EQ(output(BlockExtenionType::custom), std::nullopt) << "nothing rebuilt";
    if (previous) {
      EXPECT_EQ(readRules("block_blackList.json"), previous);
    }
    // Forty lists, the ignore list, and the user list's file (or the directory in its place).
    EXPECT_EQ(foundation::subpathsOfDirectory(rules())->size(), kAllListKeys.size()) << "a temporary file left";
  }
}

// The last argument names each instance after its cause, so a failing case ends in
// "/UnwritableFile" and not in an index.
INSTANTIATE_TEST_SUITE_P(Causes, CustomRulesSaveFailureTest,
                         ::testing::Values(SaveFailure::noSettingsStore, SaveFailure::noAppGroupContainer,
                                           SaveFailure::unwritableFile),
                         [](const auto& info) { return failureName(info.param); });

}  // namespace
}  // namespace brenvik
