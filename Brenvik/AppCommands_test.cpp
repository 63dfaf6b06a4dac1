/*
 * Tests the command-line splitter on its own and then the commands against an installed, launched
 * application. The fixture launches the app and its run() drains the queue after each command, so
 * the next step starts from a settled state. The tests of working commands are sequences in which
 * later steps rely on what earlier ones left on screen, in the store or in Safari.
 */
#include "Brenvik/AppCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/AppDelegate.h"
#include "Brenvik/Util/UD.h"
#include "Brenvik/testing/InstalledAppTest.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SafariSettings.h"

namespace brenvik {
namespace {

TEST(SplitCommandLineTest, WordsAndQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"  tap   设置 ", {"tap", "设置"}},
      {"type \"search field\" \"a \\\"quoted\\\" \\\\ text\"", {"type", "search field", "a \"quoted\" \\ text"}},
      {"tap \"\"", {"tap", ""}},
      {"tap a\\b", {"tap", "a\\b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(splitCommandLine(c.line), c.words);
  }
  EXPECT_THROW(splitCommandLine("tap \"open"), CommandError);
  EXPECT_THROW(splitCommandLine("tap \"a\"b"), CommandError);
}

class AppCommandsTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override {
    ui::Application::shared().launch(std::make_shared<AppDelegate>());
    runUntilIdle();
  }
  std::string run(const std::string& line) {
    // The output is taken before the queue is drained, so "screen" shows the state at the moment
    // of the command. A command that throws skips the draining.
    std::string output = runAppCommand(line);
    runUntilIdle();
    return output;
  }
};

TEST_F(AppCommandsTest, RefusesBadCommands) {
  // Covers unknown names, wrong word counts, a query that matches nothing and words the parsers
  // refuse. "rebuild 6" is one past the last accepted digit, and "wait nan" is a number to stod
  // that the finite check stops.
  const std::vector<std::string> lines = {
      "dance",
      "screen now",
      "tap",
      "tap \"nothing shows this\"",
      "switch block_nothing on",
      "switch block_ads maybe",
      "rebuild everything",
      "rebuild 6",
      "wait soon",
      "wait -1",
      "wait 1e9",
      "wait nan",
      "notify {not json",
      "notify",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_THROW(run(line), CommandError);
  }
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(run("   # a comment"), "");
}

TEST_F(AppCommandsTest, SwitchRebuildAndWaitDriveTheMainRoad) {
  run("switch block_ads on");
  EXPECT_TRUE(UD::store()->getBoolForKey("block_ads", false));
  // No clock time is given between this and the next screen, so the progress text must already be
  // up. The completion text is expected after 1 second and gone after 1.5 more.
  run("rebuild ads");
  EXPECT_NE(run("screen").find("Safari正在处理规则"), std::string::npos);
  run("wait 1");
  EXPECT_NE(run("screen").find("处理完成"), std::string::npos);
  std::optional<safari::ContentBlockerStatus> blocker =
      safari::SafariSettings(*device_).contentBlocker("com.Mirrowan.Brenvik.Siftwell");
  EXPECT_GT(blocker->ruleCount.value_or(0), 0u);
  EXPECT_EQ(safari::SafariSettings(*device_).loadedRules("com.Mirrowan.Brenvik.Siftwell"),
            readRules("quellaryExt.json"));
  run("wait 1.5");
  EXPECT_EQ(run("screen").find("处理完成"), std::string::npos);
  run("switch block_ads off");
  EXPECT_FALSE(UD::store()->getBoolForKey("block_ads", false));
}

TEST_F(AppCommandsTest, NotifyAndTap) {
  run("notify {\"content\": \"内容\", \"ok\": \"知道了\"}");
  run("wait 1");
  EXPECT_NE(run("screen").find("内容"), std::string::npos);
  // Tapping the alert's own button must also take its text off the screen before the tab behind it
  // is tapped.
  run("tap 知道了");
  EXPECT_EQ(run("screen").find("内容"), std::string::npos);
  run("tap 设置");
  EXPECT_NE(run("screen").find("tab \"设置\" selected"), std::string::npos);
}

}  // namespace
}  // namespace brenvik
