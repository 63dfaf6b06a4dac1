// A symbolic link put where the device or the app keeps a file, pointing out of the device at a
// decoy: whatever the device and the app then do, the decoy stays as it was.
#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/Util/BlockExtenionType.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/Preset.h"
#include "platform/device/DeviceLock.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SFSiftwellManager.h"
#include "platform/safari/SafariSettings.h"

namespace {

namespace fs = std::filesystem;

// For each stored file a case names the path and an action that makes the device or the app use
// it. The loop plants a link at that path, relaunches the device, runs the action and drains the
// queue, then checks that the decoy kept its bytes and that the stored file does not read as the
// decoy. Cases share one device, so each pass ends by clearing its path and writing the ads list
// again.
constexpr const char* kSiftwell = "com.Mirrowan.Brenvik.Siftwell";
// A well-formed rule list, so reading it by mistake would yield a usable rule whose "decoy" filter
// can be found in the output.
const std::string kDecoy = R"([{"trigger":{"url-filter":"decoy"},"action":{"type":"block"}}])";

class StoredFileLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform library is built into the bundle's Frameworks folder: the bundle is two levels up.
    Dl_info library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&foundation::Bundle::setMain), &library), 0);
    foundation::Bundle::setMain(fs::path(library.dli_fname).parent_path().parent_path());
  }

  fs::path rules() const { return *brenvik::rulesDirectoryURL(); }

  // Puts a link to a fresh decoy at `path`, in place of whatever was there.
  fs::path plantLink(const fs::path& path) {
    // Named after the file it stands in for, for example "decoy-block_ads.json", and rewritten on
    // each call.
    const fs::path decoy = outside_ / ("decoy-" + path.filename().string());
    EXPECT_TRUE(foundation::writeFileAtomically(decoy, kDecoy));
    // The folder may not exist yet when a case comes before the first use of its file.
    foundation::createDirectory(path.parent_path());
    // create_symlink throws if something already stands at the path, so the old file has to go
    // first.
    foundation::removeItem(path);
    fs::create_symlink(decoy, path);
    return decoy;
  }

  foundation::testing::TemporaryDirectory outside_;
  // Declared after the decoys' directory and so destroyed before it: the link targets outlast the
  // device.
  device::testing::TemporaryDevice device_;
};

TEST_F(StoredFileLinksTest, NoFileIsWrittenOrReadThroughALink) {
  ASSERT_TRUE(foundation::createDirectory(rules()));
  ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_ads.json", R"([{"trigger":{"url-filter":"ads"},"action":{"type":"block"}}])"));
  ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_ignore.json", "[]"));
  safari::SafariSettings(*device_).setAllEnabled(true);

  // The switch is set again on each rebuild, because the settings store case removes the file at
  // the store's path.
  auto rebuildAds = [] {
    brenvik::UD::store()->setBool(true, "block_ads");
    brenvik::rebuildBlockerRules(brenvik::BlockExtenionType::ads);
  };
  // Both members are functions called inside the loop, so paths and actions are worked out against
  // the device as it is at that moment.
  struct Case {
    std::string name;
    std::function<fs::path()> path;
    std::function<void()> use;  // after a relaunch, as the device and the app would
  };
  const std::vector<Case> cases = {
      {"settings store", [&] { return device_->libraryPath() / "Brenvik"; },
       [] { brenvik::UD::store()->setBool(true, "block_ads"); }},
      {"standard defaults", [&] { return device_->preferencesPath() / "standard.defaults"; },
       [] { foundation::UserDefaults::standard()->setBool(true, "flag"); }},
      {"group defaults", [&] { return device_->suitePreferencesPath() / (std::string(brenvik::kAppGroupIdentifier) + ".defaults"); },
       [] { foundation::UserDefaults::suite(brenvik::kAppGroupIdentifier)->setInteger(1, "rulesVersionNumber"); }},
      {"Safari's state", [&] { return device_->safariPath() / "ContentBlockers.state"; },
       [&] { safari::SafariSettings(*device_).setAllEnabled(true); }},
      {"Safari's loaded rules", [&] { return device_->safariPath() / "ContentRules" / "Siftwell.json"; },
       [&] {
         // The reload's result is ignored, since either outcome is acceptable as long as the decoy
         // is not what Safari holds afterwards. The queue is drained before looking, so the reload
         // has had its turn.
         safari::SFSiftwellManager::reloadSiftwell(kSiftwell, [](auto) {});
         device_->dispatch().runUntilIdle();
         EXPECT_NE(safari::SafariSettings(*device_).loadedRules(kSiftwell), kDecoy);
       }},
      {"rule list", [&] { return rules() / "block_ads.json"; },
       [&] {
         rebuildAds();
         // The output is a merge, so it is searched for the decoy's word; comparing it with the
         // whole decoy would miss a rule merged among others.
         EXPECT_EQ(foundation::readFile(rules() / "quellaryExt.json").value_or("").find("decoy"), std::string::npos);
       }},
      {"rule output", [&] { return rules() / "quellaryExt.json"; }, rebuildAds},
      {"output stamp", [&] { return rules() / ".quellaryExt.json.stamp"; }, rebuildAds},
      {"presets", [&] { return device_->libraryPath() / "Hollin" / "presets.json"; },
       [] { hollin::JSON::update({{"S.RT.GapDay", 3}}); }},
      {"debug log", [&] { return device_->libraryPath() / "Logs" / "debug.log"; }, [] { hollin::LLog("a line"); }},
      {"device description", [&] { return device_.root() / "device.json"; },
       [&] { device_->setDescription(device_->description()); }},
      {"device lock", [&] { return device_.root() / "device.lock"; },
       [&] { EXPECT_FALSE(device::DeviceLock::acquire(device_.root(), std::chrono::milliseconds(0)).ok()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path decoy = plantLink(c.path());
    // The relaunch comes after planting, so the files are opened with the link already in place.
    device_.relaunch();
    c.use();
    device_->dispatch().runUntilIdle();
    EXPECT_EQ(foundation::readFile(decoy), kDecoy);
    // Two outcomes pass: the read is refused because the link is still there, or it succeeds on a
    // real file that has replaced the link and holds something else.
    EXPECT_FALSE(foundation::readStoredFile(c.path()).ok() && foundation::readStoredFile(c.path()).value() == kDecoy);
    // Clears the link or its replacement, so the next case does not meet it.
    foundation::removeItem(c.path());
    // The rule list case has just lost this file to the link and the removal above, and the output
    // and stamp cases after it need it to merge.
    ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_ads.json",
                                                R"([{"trigger":{"url-filter":"ads"},"action":{"type":"block"}}])"));
  }
}

}  // namespace
