// The rule install, update and rebuild cut off at every step, as a kill or a full disk would cut
// them: what is on disk is always a whole old or a whole new state, and the next launch finishes
// the work.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/LaunchRepair.h"
#include "Brenvik/RulesData.h"
#include "Brenvik/Util/ArchivePassword.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "Brenvik/testing/RuleArchiveMaker.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FaultInjectingFileSystem.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using foundation::testing::FaultInjectingFileSystem;
using Fault = FaultInjectingFileSystem::Fault;
using Lists = std::map<std::string, std::string>;

std::string rule(const std::string& filter) {
  return R"({"trigger":{"url-filter":")" + filter + R"("},"action":{"type":"block"}})";
}

const Lists kOldLists = {{"block_ads.json", "[" + rule("ads-1") + "]"},
                         {"block_trackers.json", "[" + rule("trackers-1") + "]"},
                         {"block_social.json", "[" + rule("social-1") + "]"},
                         {"block_ignore.json", "[" + rule("^x:") + "]"}};
const Lists kNewLists = {{"block_ads.json", "[" + rule("ads-2") + "," + rule("banner-2") + "]"},
                         {"block_trackers.json", "[" + rule("trackers-2") + "]"},
                         {"block_social.json", "[" + rule("social-2") + "]"},
                         {"block_annoyances.json", "[" + rule("annoyances-2") + "]"},
                         {"block_ignore.json", "[" + rule("^y:") + "]"}};
const std::string kUsersList = "[" + rule("mine") + "]";

class RuleFaultsTest : public ::testing::Test {
 protected:
  // Ships `lists` (with the empty user lists of a new install) as version `version`.
  void ship(const std::string& version, const Lists& lists) {
    ASSERT_TRUE(foundation::createDirectory(bundle_ / "Resources"));
    ASSERT_TRUE(foundation::writeFile(bundle_ / "Info.json",
                                      nlohmann::json{{"CFBundleShortVersionString", version}}.dump()));
    ASSERT_TRUE(foundation::writeFile(bundle_ / "Resources/Rules100.json", "{}"));
    // Each archive is made once. The cases install it hundreds of times, so its entries use the
    // old zip encryption: the install reads it as it reads AES entries, without deriving a key
    // for each entry, which would take longer than anything else here.
    const fs::path archive = bundleDirectory_ / (version + ".zip");
    if (!fs::exists(archive)) {
      std::vector<std::pair<std::string, std::string>> entries;
      for (const auto& [name, bytes] : lists) entries.emplace_back("BlockRules/" + name, bytes);
      entries.emplace_back("BlockRules/block_whiteList.json", "[]");
      entries.emplace_back("BlockRules/block_blackList.json", "[]");
      testing::makeRuleArchive(archive, entries, ruleArchivePassword(), ZIP_EM_TRAD_PKWARE);
    }
    fs::copy_file(archive, bundle_ / "Resources/BlockRules.zip", fs::copy_options::overwrite_existing);
    foundation::Bundle::setMain(bundle_);
  }

  // The launch's rule work, run to its end: repair, install, and the rebuilds they cause.
  void launch() {
    removeInterruptedWrites();
    initRulesData();
    repairStaleRuleOutputs();
    device_->dispatch().runUntilIdle();
  }

  fs::path rules() const { return *rulesDirectoryURL(); }
  std::optional<std::string> version() const { return UD::store()->getStringForKey("previousVersion"); }

  // Which shipped set the rules directory holds, whole: "old", "new" or "none".
  std::string installedSet() const {
    auto holds = [&](const Lists& lists) {
      for (const auto& [name, bytes] : lists) {
        if (foundation::readFile(rules() / name) != bytes) return false;
      }
      return true;
    };
    if (holds(kNewLists)) return "new";
    if (holds(kOldLists) && !fs::exists(rules() / "block_annoyances.json")) return "old";
    if (!fs::exists(rules() / "block_ads.json") && !fs::exists(rules() / "block_trackers.json")) return "none";
    return "mixed";
  }

  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : foundation::subpathsOfDirectory(rules()).value_or(std::vector<std::string>{})) {
      if (foundation::isTemporaryFileName(fs::path(name).filename().string())) found.push_back(name);
    }
    return found;
  }

  // A device with nothing installed and nothing stored.
  void startOver() {
    foundation::removeItem(device_.root() / "AppGroup");
    foundation::removeItem(device_->libraryPath());
    device_.relaunch();
  }

  // Brings the device to the state `make` leaves after startOver(): made the first time, copied
  // back afterwards.
  void restore(const std::function<void()>& make) {
    const fs::path saved = snapshot_ / "device";
    if (!fs::exists(saved)) {
      startOver();
      make();
      device_.close();
      fs::copy(device_.root(), saved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } else {
      device_.close();
      for (const fs::directory_entry& entry : fs::directory_iterator(device_.root())) fs::remove_all(entry.path());
      fs::copy(saved, device_.root(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    device_.relaunch();
  }

  // For every change `work` makes, and for each fault: `prepare`, then `work` cut off at that
  // change (the change failed, or the process stopped there as by a kill), a relaunch, `check`.
  void cutOffAtEveryChange(const std::function<void()>& prepare, const std::function<void()>& work,
                           const std::function<void()>& check) {
    for (Fault fault : {Fault::fail, Fault::stop}) {
      for (size_t step = 1;; ++step) {
        SCOPED_TRACE(std::string(fault == Fault::fail ? "failed" : "stopped") + " at change " + std::to_string(step));
        prepare();
        if (HasFatalFailure()) return;
        bool triggered;
        {
          FaultInjectingFileSystem files(fault, step);
          work();
          triggered = files.triggered();
        }
        device_.relaunch();
        check();
        if (!triggered) break;
      }
    }
  }

  foundation::testing::TemporaryDirectory bundleDirectory_;
  foundation::testing::TemporaryDirectory snapshot_;
  fs::path bundle_ = bundleDirectory_ / "Brenvik.app";
  device::testing::TemporaryDevice device_;
};

// The first launch cut off anywhere: no lists, or all of them with the version recorded after.
// The next launch installs whatever is missing.
TEST_F(RuleFaultsTest, FirstInstallIsAllOrNothing) {
  ship("1.0", kOldLists);
  cutOffAtEveryChange([&] { startOver(); }, [&] { launch(); },
                      [&] {
                        const std::string set = installedSet();
                        EXPECT_TRUE(set == "none" || set == "old") << set;
                        if (version() == "1.0") {
                          EXPECT_EQ(set, "old");
                        }

                        launch();
                        EXPECT_EQ(installedSet(), "old");
                        EXPECT_EQ(version(), "1.0");
                        EXPECT_FALSE(fs::exists(rules().parent_path() / "BlockRules.staging"));
                      });
}

// An update cut off anywhere: the old lists or the new ones, whole, the version recorded only
// with the new ones, and the user's own list untouched. The next launch completes the update.
TEST_F(RuleFaultsTest, UpdateIsAllOrNothingAndKeepsTheUsersLists) {
  auto installOldListsAndShipNewOnes = [&] {
    restore([&] {
      ship("1.0", kOldLists);
      launch();
      ASSERT_EQ(installedSet(), "old");
      ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_whiteList.json", kUsersList));
    });
    ship("2.0", kNewLists);
  };
  cutOffAtEveryChange(installOldListsAndShipNewOnes, [&] { launch(); },
                      [&] {
                        const std::string set = installedSet();
                        EXPECT_TRUE(set == "old" || set == "new") << set;
                        EXPECT_TRUE(version() == "1.0" || version() == "2.0");
                        if (version() == "2.0") {
                          EXPECT_EQ(set, "new");
                        }
                        EXPECT_EQ(foundation::readFile(rules() / "block_whiteList.json"), kUsersList);

                        launch();
                        EXPECT_EQ(installedSet(), "new");
                        EXPECT_EQ(version(), "2.0");
                        EXPECT_EQ(foundation::readFile(rules() / "block_whiteList.json"), kUsersList);
                      });
}

// A switch change and its rebuild cut off anywhere: the output is the old merge or the new one,
// and the next launch rebuilds whatever disagrees with the stored switches, leaving no temporary
// file behind.
TEST_F(RuleFaultsTest, RebuildCutOffIsRepairedAtTheNextLaunch) {
  const std::string trackersOnly = "[" + rule("trackers-1") + "]";
  const std::string both = "[" + rule("trackers-1") + "," + rule("social-1") + "]";
  ship("1.0", kOldLists);
  auto trackersOn = [&] {
    restore([&] {
      launch();
      UD::store()->setBool(true, "block_trackers");
      ASSERT_EQ(rebuildBlockerRules(BlockExtenionType::trackers), std::nullopt);
    });
    ASSERT_EQ(foundation::readFile(rules() / "spoorlinExt.json"), trackersOnly);
  };
  auto socialOn = [&] {
    UD::store()->setBool(true, "block_social");
    rebuildBlockerRules(BlockExtenionType::trackers);
  };
  cutOffAtEveryChange(trackersOn, socialOn, [&] {
    const std::optional<std::string> output = foundation::readFile(rules() / "spoorlinExt.json");
    EXPECT_TRUE(output == trackersOnly || output == both) << output.value_or("(none)");

    launch();
    const bool socialStored = UD::store()->getBoolForKey("block_social");
    EXPECT_EQ(foundation::readFile(rules() / "spoorlinExt.json"), socialStored ? both : trackersOnly);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
  });
}

}  // namespace
}  // namespace brenvik
