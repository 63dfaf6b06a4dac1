// The real app killed at a few moments of its first launch and of an update, then launched again:
// the rule lists are never a mix, the version is recorded only with them in place, the user's own
// list stays, and the next launch completes the install. The waits are bounded in count and time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Util/ArchivePassword.h"
#include "Brenvik/Util/RuleArchive.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/mmkv/MMKV.h"
#include "platform/foundation/ExecutablePath.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kLongestWait{10000};

class KilledLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system(("'" + foundation::besideExecutable(BRENVIK_DEVICE_TOOL).string() + "' --device '" + device_.path().string() +
                           "' safari status >/dev/null")
                              .c_str()),
              0);
    // What a complete install holds, unpacked once outside the device.
    ASSERT_EQ(brenvik::unzipRuleArchive(app() / "Resources/BlockRules.zip", shipped_.path(),
                                        brenvik::ruleArchivePassword(), nullptr),
              std::nullopt);
  }

  fs::path app() const { return device_ / "Applications/Brenvik.app"; }
  fs::path rules() const { return device_ / "AppGroup/group.com.Mirrowan.Brenvik/BlockRules"; }
  fs::path staging() const { return rules().string() + ".staging"; }
  std::shared_ptr<mmkv::MMKV> store() const { return mmkv::MMKV::mmkvWithID("Brenvik", device_ / "Sandbox/Library"); }
  std::optional<std::string> version() const { return store()->getStringForKey("previousVersion"); }

  ino_t stagingIdentity() const {
    struct stat status;
    return ::lstat(staging().c_str(), &status) == 0 ? status.st_ino : 0;
  }

  // Starts the app on the device, waits until its install has begun and `delay` more, and kills it.
  void killDuringInstall(milliseconds delay) {
    const std::string executable = (app() / "Brenvik").string(), device = device_.path().string();
    std::vector<char*> argv{const_cast<char*>(executable.c_str()), const_cast<char*>("--device"),
                            const_cast<char*>(device.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    const ino_t leftover = stagingIdentity();
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The install has begun once a new half-built directory is there (a killed one may be left).
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (stagingIdentity() == leftover && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

  // Which set the rules directory holds: "shipped" (every list, byte for byte), "old" (every list,
  // with `oldAds` for block_ads.json), "none", or "mixed".
  std::string installedSet(const std::optional<std::string>& oldAds = std::nullopt) const {
    size_t same = 0, differing = 0, present = 0;
    std::vector<std::string> files = *foundation::subpathsOfDirectory(shipped_ / "BlockRules");
    for (const std::string& name : files) {
      if (name == "block_whiteList.json" || name == "block_blackList.json") continue;
      std::optional<std::string> installed = foundation::readFile(rules() / name);
      if (!installed) continue;
      ++present;
      if (installed == foundation::readFile(shipped_ / "BlockRules" / name)) {
        ++same;
      } else if (!(name == "block_ads.json" && installed == oldAds)) {
        ++differing;
      }
    }
    const size_t lists = files.size() - 2;
    if (present == 0) return "none";
    if (present == lists && same == lists) return "shipped";
    if (present == lists && differing == 0 && same == lists - 1) return "old";
    return "mixed";
  }

  foundation::testing::TemporaryDirectory device_;
  foundation::testing::TemporaryDirectory shipped_;
};

TEST_F(KilledLaunchTest, KilledInstallsNeverLeaveAMixAndTheNextLaunchCompletesThem) {
  for (int delay : {0, 15, 60}) {
    SCOPED_TRACE("first launch killed " + std::to_string(delay) + " ms into its install");
    killDuringInstall(milliseconds(delay));
    const std::string set = installedSet();
    EXPECT_TRUE(set == "none" || set == "shipped") << set;
    if (version()) {
      EXPECT_EQ(set, "shipped");
    }
  }
  ASSERT_EQ(std::system(("'" + (app() / "Brenvik").string() + "' --device '" + device_.path().string() +
                         "' </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(installedSet(), "shipped");
  const std::optional<std::string> installedVersion = version();
  ASSERT_TRUE(installedVersion);

  // An update from a version whose ads list differed, with the user's own list written since.
  const std::string oldAds = "[]", mine = R"([{"trigger":{"url-filter":"mine"},"action":{"type":"block"}}])";
  ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_ads.json", oldAds));
  ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_whiteList.json", mine));
  ASSERT_TRUE(store()->setString("0.1", "previousVersion"));
  for (int delay : {0, 30}) {
    SCOPED_TRACE("update killed " + std::to_string(delay) + " ms into its install");
    killDuringInstall(milliseconds(delay));
    const std::string set = installedSet(oldAds);
    EXPECT_TRUE(set == "old" || set == "shipped") << set;
    if (version() == installedVersion) {
      EXPECT_EQ(set, "shipped");
    }
    EXPECT_EQ(foundation::readFile(rules() / "block_whiteList.json"), mine);
  }
  ASSERT_EQ(std::system(("'" + (app() / "Brenvik").string() + "' --device '" + device_.path().string() +
                         "' </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(installedSet(), "shipped");
  EXPECT_EQ(version(), installedVersion);
  EXPECT_EQ(foundation::readFile(rules() / "block_whiteList.json"), mine);
}

}  // namespace
