/*
 * Runs the rule set-up against a temporary bundle and device, and checks what it leaves in the
 * rules directory, the settings store and the group defaults. Tests shape the bundle with
 * writeBundle and writeArchive, then call launch, which also drains the dispatch queues so the
 * queued install has finished before the checks. A later launch is played by device_.relaunch()
 * followed by launch(), with files and stored values carried over. Many tests overwrite a list or
 * remove a count beforehand, so that the value found afterwards shows whether an install or a
 * recount took place.
 */
#include "Brenvik/RulesData.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/Util/ArchivePassword.h"
#include "Brenvik/Util/GroupDefaults.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "Brenvik/testing/RuleArchiveMaker.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two rules, so an installed copy of this list is counted as 2; kIgnoreRules holds one.
const std::string kAdsRules = R"([{"trigger":{"url-filter":"ads"},"action":{"type":"block"}},)"
                              R"({"trigger":{"url-filter":"banner"},"action":{"type":"block"}}])";
const std::string kIgnoreRules = R"([{"trigger":{"url-filter":"^x:"},"action":{"type":"block"}}])";

class RulesDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bundle is written first because this creates the Resources directory that the archive
    // goes into.
    writeBundle("3.2.0", R"({"showMoreStatus": false, "jumpAppStatus": false, "other": 1})");
    writeArchive({{"BlockRules/block_ads.json", kAdsRules},
                  {"BlockRules/block_trackers.json", "[]"},
                  {"BlockRules/block_whiteList.json", "[]"},
                  {"BlockRules/block_ignore.json", kIgnoreRules}});
  }

  // Passing nullopt for `rules100` removes the file left by an earlier call, which is how tests
  // get a bundle without it. The archive is untouched, so a version can be raised while the same
  // lists stay shipped.
  void writeBundle(const std::string& version, const std::optional<std::string>& rules100) {
    ASSERT_TRUE(foundation::createDirectory(bundle_ / "Resources"));
    ASSERT_TRUE(foundation::writeFile(bundle_ / "Info.json",
                                      json{{"CFBundleShortVersionString", version}}.dump()));
    if (rules100) {
      ASSERT_TRUE(foundation::writeFile(bundle_ / "Resources/Rules100.json", *rules100));
    } else {
      foundation::removeItem(bundle_ / "Resources/Rules100.json");
    }
    // Set again on each call, after the files are written, so the main bundle is the one with the
    // new version.
    foundation::Bundle::setMain(bundle_);
  }
  void writeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    testing::makeRuleArchive(bundle_ / "Resources/BlockRules.zip", entries, ruleArchivePassword());
  }
  // initRulesData only queues the install, so checks made without draining the queues could run
  // before the lists are written.
  void launch() {
    initRulesData();
    device_->dispatch().runUntilIdle();
  }
  // Edits a copy of the current description and hands it back, so fields that `change` does not
  // touch keep their values.
  void setDescription(const std::function<void(device::Description&)>& change) {
    device::Description description = device_->description();
    change(description);
    device_->setDescription(description);
  }
  // Gives nullopt for a file that cannot be read. rulesDirectoryURL() is dereferenced unchecked,
  // so call this only while the device has its app-group container.
  std::optional<std::string> rulesFile(const std::string& name) {
    return foundation::readFile(*rulesDirectoryURL() / name);
  }
  // The default of -1 tells a list that was never counted from an empty one, which is stored as 0.
  // `fileName` includes the extension, as in "block_ads.json".
  float count(const std::string& fileName) { return UD::store()->getFloatForKey(fileName + "_count", -1); }
  std::shared_ptr<foundation::UserDefaults> group() { return foundation::UserDefaults::suite(kAppGroupIdentifier); }

  // Members are destroyed in reverse order, so the device goes before the directory that holds the
  // bundle.
  foundation::testing::TemporaryDirectory bundleDirectory_;
  fs::path bundle_ = bundleDirectory_ / "Brenvik.app";
  device::testing::TemporaryDevice device_;
};

TEST_F(RulesDataTest, FirstLaunchInstallsTheArchiveAndStoresCounts) {
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), kAdsRules);
  EXPECT_EQ(count("block_ads.json"), 2);
  EXPECT_EQ(count("block_trackers.json"), 0);
  EXPECT_EQ(count("block_ignore.json"), 1);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), "3.2.0");
  // No group flag exists on a first launch, so the shipped dictionary is stored unchanged.
  EXPECT_EQ(group()->objectForKey(kGetRulesKey),
            json::parse(R"({"showMoreStatus": false, "jumpAppStatus": false, "other": 1})"));
}

TEST_F(RulesDataTest, InstallRunsOncePerVersion) {
  launch();
  // The emptied list is a marker: an install would put the two shipped rules back.
  ASSERT_TRUE(foundation::writeFileAtomically(*rulesDirectoryURL() / "block_ads.json", "[]"));
  device_.relaunch();
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), "[]") << "same version: no install";

  // The versions must be compared by number, part by part: 10 is above 2, although "3.10.0" sorts
  // before "3.2.0" as text.
  writeBundle("3.10.0", R"({})");
  device_.relaunch();
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), kAdsRules);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), "3.10.0");
}

// A version is recorded only with its lists in place; lists gone since are installed again.
TEST_F(RulesDataTest, MissingListsOfTheInstalledVersionAreInstalledAgain) {
  launch();
  foundation::removeItem(*rulesDirectoryURL() / "block_trackers.json");
  // Changing a second list shows that the repair brings back the missing file without overwriting
  // the user's list.
  ASSERT_TRUE(foundation::writeFileAtomically(*rulesDirectoryURL() / "block_whiteList.json", "[\"mine\"]"));
  device_.relaunch();
  launch();
  EXPECT_EQ(rulesFile("block_trackers.json"), "[]");
  EXPECT_EQ(rulesFile("block_whiteList.json"), "[\"mine\"]");
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), "3.2.0");
}

// An update installs new lists but never the user's own, which hold rules only the user can make.
TEST_F(RulesDataTest, UpdateKeepsTheUsersLists) {
  launch();
  ASSERT_TRUE(foundation::writeFileAtomically(*rulesDirectoryURL() / "block_whiteList.json",
                                              R"([{"trigger":{"url-filter":"mine"},"action":{"type":"ignore-previous-rules"}}])"));
  writeBundle("3.3.0", R"({})");
  device_.relaunch();
  launch();
  // The shipped list is empty and would count as 0, so 1 shows that the recount read the user's
  // file.
  EXPECT_EQ(count("block_whiteList.json"), 1);
  EXPECT_NE(rulesFile("block_whiteList.json"), "[]");
}

// An object, a truncated array and a directory get no count, while a file in a subdirectory is
// stored under its relative path.
TEST_F(RulesDataTest, CountsEveryArrayFileAndSkipsTheRest) {
  writeArchive({{"BlockRules/block_ads.json", kAdsRules},
                {"BlockRules/notes.json", R"({"not": "an array"})"},
                {"BlockRules/broken.json", "[1,"},
                {"BlockRules/sub/nested.json", "[1,2,3]"}});
  launch();
  EXPECT_EQ(count("block_ads.json"), 2);
  EXPECT_EQ(count("notes.json"), -1);
  EXPECT_EQ(count("broken.json"), -1);
  EXPECT_EQ(count("sub"), -1);
  EXPECT_EQ(count("sub/nested.json"), 3);
}

TEST_F(RulesDataTest, BrokenArchiveIsLoggedAndTheOldListsAreCountedAgain) {
  launch();
  // With the stored count gone, the 2 expected below can only come from a recount after the failed
  // unpack.
  UD::store()->removeValueForKey("block_ads.json_count");
  ASSERT_TRUE(foundation::writeFile(bundle_ / "Resources/BlockRules.zip", "PK\x03\x04 truncated"));
  // The higher version is what makes this launch attempt an install at all.
  writeBundle("4.0", R"({})");
  device_.relaunch();
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), kAdsRules);
  EXPECT_EQ(count("block_ads.json"), 2);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), "3.2.0") << "4.0 is not installed";
}

// A first install that fails leaves neither a list nor a version, so the next launch still
// compares against "0.0".
TEST_F(RulesDataTest, WrongPasswordInstallsNothing) {
  testing::makeRuleArchive(bundle_ / "Resources/BlockRules.zip", {{"BlockRules/block_ads.json", kAdsRules}},
                           "not-the-password");
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), std::nullopt);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), std::nullopt);
}

// Nothing installed, nothing recorded: the next launch tries again.
TEST_F(RulesDataTest, MissingArchiveOrContainerInstallsNothingAndRecordsNoVersion) {
  foundation::removeItem(bundle_ / "Resources/BlockRules.zip");
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), std::nullopt);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), std::nullopt);

  writeArchive({{"BlockRules/block_ads.json", kAdsRules}});
  setDescription([](device::Description& d) { d.hasAppGroupContainer = false; });
  device_.relaunch();
  launch();
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), std::nullopt);
  // Without a container unpackRuleArchive returns before storeRuleCounts, so no count is stored
  // either. The list file is not checked here because rulesFile needs the container.
  EXPECT_EQ(count("block_ads.json"), -1);

  // Restoring the container is enough for the install to run, since neither earlier attempt
  // recorded a version.
  setDescription([](device::Description& d) { d.hasAppGroupContainer = true; });
  device_.relaunch();
  launch();
  EXPECT_EQ(rulesFile("block_ads.json"), kAdsRules);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), "3.2.0");
}

// Relies on the temporary device reporting iOS 15 or later unless told otherwise. The archive from
// SetUp is still in the bundle, so its absence from the rules directory comes from the early
// return.
TEST_F(RulesDataTest, MissingRules100SkipsTheWholeSetUpOnIOS15) {
  writeBundle("3.2.0", std::nullopt);
  launch();
  EXPECT_EQ(group()->objectForKey(kGetRulesKey), std::nullopt);
  EXPECT_EQ(UD::store()->getStringForKey("previousVersion"), std::nullopt);
  EXPECT_EQ(rulesFile("block_ads.json"), std::nullopt);
}

TEST_F(RulesDataTest, BeforeIOS15TheFeatureDictionaryIsLeftAlone) {
  // Taking "Rules100.json" away shows that it is not needed here: on 14.8 the version test fails
  // first and seeding is never tried.
  writeBundle("3.2.0", std::nullopt);
  setDescription([](device::Description& d) { d.osVersion = "14.8"; });
  group()->setObject(json{{"showMoreStatus", true}}, kGetRulesKey);
  launch();
  EXPECT_EQ(group()->objectForKey(kGetRulesKey), json({{"showMoreStatus", true}}));
  EXPECT_EQ(rulesFile("block_ads.json"), kAdsRules);
}

TEST_F(RulesDataTest, UnparsableRules100RemovesTheFeatureDictionary) {
  group()->setObject(json{{"showMoreStatus", true}}, kGetRulesKey);
  // The file can be read but not parsed, so seeding still reports true: the old dictionary is
  // removed and the install goes on.
  writeBundle("3.2.0", "{not json");
  launch();
  EXPECT_EQ(group()->objectForKey(kGetRulesKey), std::nullopt);
  EXPECT_EQ(rulesFile("block_ads.json"), kAdsRules);
}

// Every launch seeds the dictionary from the shipped file, but the two entries the user switched
// follow the group flags once they exist.
TEST_F(RulesDataTest, SeedingKeepsTheUsersWebExtensionSwitches) {
  struct Case {
    std::optional<bool> expandFlag;
    std::optional<bool> antiJumpFlag;
    json expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, {{"showMoreStatus", false}, {"jumpAppStatus", false}, {"other", 1}}},
      {true, std::nullopt, {{"showMoreStatus", true}, {"jumpAppStatus", false}, {"other", 1}}},
      {std::nullopt, true, {{"showMoreStatus", false}, {"jumpAppStatus", true}, {"other", 1}}},
      {true, false, {{"showMoreStatus", true}, {"jumpAppStatus", false}, {"other", 1}}},
  };
  for (const Case& c : cases) {
    // The cases share one set of group defaults, so flags from the previous case have to be
    // cleared first.
    group()->removeObjectForKey(kExpandWebPageEnabledKey);
    group()->removeObjectForKey(kAntiJumpEnabledKey);
    if (c.expandFlag) group()->setBool(*c.expandFlag, kExpandWebPageEnabledKey);
    if (c.antiJumpFlag) group()->setBool(*c.antiJumpFlag, kAntiJumpEnabledKey);
    // What the Filter tab leaves behind when the user switched: the entries changed in place.
    group()->setObject(json{{"showMoreStatus", true}, {"jumpAppStatus", true}, {"stale", 2}}, kGetRulesKey);
    device_.relaunch();
    launch();
    EXPECT_EQ(group()->objectForKey(kGetRulesKey), c.expected);
  }
}

// The first screens may rebuild a blocker while the install is still writing the list files.
TEST_F(RulesDataTest, RebuildRightAfterTheFirstLaunchSeesTheInstalledLists) {
  UD::store()->setBool(true, "block_ads");
  // Called directly instead of through launch(), so the queues are not drained and the rebuild has
  // to wait for the install by itself.
  initRulesData();
  ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::ads), std::nullopt);
  // Compared as parsed JSON, so spacing and key order in the merged file do not matter.
  EXPECT_EQ(json::parse(*rulesFile("quellaryExt.json")), json::parse(kAdsRules));
  device_->dispatch().runUntilIdle();
}

}  // namespace
}  // namespace brenvik
