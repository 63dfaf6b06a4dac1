// brenvik-device end to end: launching, Safari's side, scripts, the timeline of each action, one process per device.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/DeviceLock.h"
#include "platform/foundation/ExecutablePath.h"
#include "tests/testing/DeviceToolTest.h"

// Runs the device tool, and once the app's own executable, as child processes on the fixture's
// device folder, then checks exit status and printed text. State passes from one run to the next
// through that folder, so the order of calls within a test matters: blockers turned on in one run
// decide what the next launch shows. tool() gives back a run's status and output together, while
// start() hands out a running process for finish() to collect. Some tests write rule files into
// the folder between runs, doing the app's part. POSIX leaves it to the program to declare
// environ, which posix_spawn below takes.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;

TEST_F(DeviceToolTest, LaunchShowsTheGuideUntilTheBlockersAreOnInSafari) {
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  EXPECT_NE(launch.output.find("screen BVGuidanceViewController"), std::string::npos) << launch.output;
  // After the launch the app bundle stands in the device folder, with its blocker extensions under
  // PlugIns.
  EXPECT_TRUE(fs::exists(device_ / "Applications" / "Brenvik.app" / "PlugIns" / "Siftwell.appex"));

  // The switches are kept on the device after this process ends, so the next launch finds the
  // blockers on and goes past the guide.
  ASSERT_EQ(tool("safari enable all").status, 0);
  launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  EXPECT_EQ(launch.output.find("BVGuidanceViewController"), std::string::npos) << launch.output;
  EXPECT_NE(launch.output.find("广告拦截"), std::string::npos) << launch.output;
}

// No launch happens here: settings and the web extension have to answer from the device folder
// alone.
TEST_F(DeviceToolTest, SafariSettingsAndTheWebExtensionAnswerWithoutTheApp) {
  ToolRun status = tool("safari status");
  ASSERT_EQ(status.status, 0) << status.output;
  // A dash stands for "nothing yet": with no load tried, there is neither a rule count nor an
  // error.
  EXPECT_NE(status.output.find("Siftwell  disabled  rules -  error -"), std::string::npos) << status.output;

  ASSERT_EQ(tool("safari enable all").status, 0);
  // Turning one off after turning all on shows that disable touches just the named blocker.
  ASSERT_EQ(tool("safari disable Nettlow").status, 0);
  status = tool("safari status");
  EXPECT_NE(status.output.find("Siftwell  enabled"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("Nettlow  disabled"), std::string::npos) << status.output;

  // The reply's data member is a string that itself holds JSON, hence the escaped quotes in the
  // expected text. The version is 0 as no launch has come before.
  ToolRun ping = tool("web-message '{\"cmd\": \"ping\"}'");
  ASSERT_EQ(ping.status, 0) << ping.output;
  EXPECT_NE(ping.output.find("{\"data\":\"{\\\"rules_version\\\":0}\"}"), std::string::npos) << ping.output;
}

// As in Safari, turning a blocker on makes Safari ask its extension for the rules and compile them.
TEST_F(DeviceToolTest, TurningABlockerOnLoadsItsRules) {
  // Enabling succeeds with status 0 even though the load fails: the switch is on, and the failure
  // goes in the error column.
  ToolRun enabled = tool("safari enable Siftwell");
  ASSERT_EQ(enabled.status, 0) << enabled.output;
  EXPECT_NE(enabled.output.find("Siftwell  enabled  rules -  error SFErrorDomain 2: "), std::string::npos)
      << "the app has written no rules yet: " << enabled.output;
  EXPECT_NE(enabled.output.find("Nettlow  disabled  rules -  error -\n"), std::string::npos) << enabled.output;

  // The folder in the app group is where the extensions look for their rules, so the test can
  // stand in for the app by writing there.
  const fs::path rules = device_ / "AppGroup" / "group.com.Mirrowan.Brenvik" / "BlockRules";
  fs::create_directories(rules);
  // Two triggers in this list become "rules 2" for Siftwell below. The stream is a temporary that
  // closes at the end of the statement, so the file is complete before the next process reads it.
  std::ofstream(rules / "quellaryExt.json")
      << R"([{"trigger":{"url-filter":"ads"},"action":{"type":"block"}},)"
         R"({"trigger":{"url-filter":"track"},"action":{"type":"block"}}])";
  // Valid JSON with a pattern that content blockers refuse: a{2} is a counted repetition, which
  // their regular expressions lack. So Nettlow fails while compiling, not while parsing, and
  // Siftwell's two rules must load regardless.
  std::ofstream(rules / "annoyBlockerExt.json") << R"([{"trigger":{"url-filter":"a{2}"},"action":{"type":"block"}}])";
  enabled = tool("safari enable all");
  ASSERT_EQ(enabled.status, 0) << enabled.output;
  EXPECT_NE(enabled.output.find("Siftwell  enabled  rules 2  error -\n"), std::string::npos) << enabled.output;
  EXPECT_NE(enabled.output.find("Nettlow  enabled  rules -  error WKErrorDomain 6: Invalid or unsupported regular "
                                "expression.\n"),
            std::string::npos)
      << enabled.output;
  // Asking again gives the same text, so the results of the last load are stored on the device and
  // not just printed by the run that did it.
  EXPECT_EQ(tool("safari status").output, enabled.output);
}

TEST_F(DeviceToolTest, ScriptRunsInOneLaunchAndShowsTheNotificationAlert) {
  const fs::path script = device_.string() + ".script";
  // The wait of 1.5 s reaches past the alert's delay of one second; a script that ended sooner
  // would leave before the alert is up.
  std::ofstream(script) << "# a payload alert shows after one second\n"
                           "notify {\"content\": \"新规则\", \"ok\": \"好\"}\n"
                           "wait 1.5\n";
  ToolRun run = tool("script '" + script.string() + "'");
  fs::remove(script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("新规则"), std::string::npos) << run.output;
}

TEST_F(DeviceToolTest, EachActionShowsWhatAppearedWithItsDeviceTime) {
  // With the blockers off the guide would cover the home screen, and the touches below would be
  // refused.
  ASSERT_EQ(tool("safari enable all").status, 0);
  const fs::path script = device_.string() + ".script";
  // The first tap closes the alert that the launch presents, which is in front of the switch that
  // the second line turns.
  std::ofstream(script) << "tap 退下\ntoggle 拦截广告\n";
  ToolRun toggle = tool("script '" + script.string() + "'");
  ASSERT_EQ(toggle.status, 0) << toggle.output;
  // The script has no launch line, yet the timeline opens with one: the tool launches the app
  // before it runs the first line, and shows that step like an action.
  EXPECT_NE(toggle.output.find("> launch\n+0.0s  presented alert \"提示\", label \"是否想要启用推荐的拦截设置\""),
            std::string::npos)
      << "the launch's own timeline: " << toggle.output;
  // Times count from the start of the action: the spinner at 0.0, the result at 1.0, and the end
  // at 2.5, which is 1.5 s after the result. As the block is matched as one string, a changed
  // order or an extra line in between fails the test.
  EXPECT_NE(toggle.output.find("> toggle 拦截广告\n"
                               "+0.0s  haptic selection\n"
                               "+0.0s  progress [spinner] \"Safari正在处理规则\"\n"
                               "+1.0s  progress [success] \"处理完成\"\n"
                               "+1.0s  haptic notification success\n"
                               "+2.5s  progress dismissed\n"
                               "screen BVHomeViewController\n"),
            std::string::npos)
      << toggle.output;
  // First and last position are equal only when the text occurs once; the check above has already
  // required that it occurs.
  EXPECT_EQ(toggle.output.find("haptic notification success"), toggle.output.rfind("haptic notification success"))
      << "haptics are shown once, in the timeline";

  // A list that no longer parses: the rebuild fails and says so.
  std::ofstream(device_ / "AppGroup" / "group.com.Mirrowan.Brenvik" / "BlockRules" / "block_annoyances.json") << "[oops";
  // A new process and launch, so the broken list is read from the device. No alert is tapped away
  // first this time.
  ToolRun failed = tool("toggle 拦截扰人内容");
  // The status tells whether the touch could be made, not whether the app's work succeeded, so it
  // stays 0 although the rebuild fails.
  ASSERT_EQ(failed.status, 0) << failed.output;
  EXPECT_NE(failed.output.find("+0.0s  progress [spinner] \"Safari正在处理规则\"\n"
                               "+1.0s  progress [error] \"规则更新失败\"\n"
                               "+1.0s  haptic notification error\n"
                               "+2.5s  progress dismissed\n"),
            std::string::npos)
      << failed.output;
  fs::remove(script);
}

// One process uses a device at a time: the tool and the app wait for it up to the time-out, then
// end as "device busy"; two runs at once both finish and neither change is lost.
TEST_F(DeviceToolTest, OneProcessUsesTheDeviceAtATime) {
  // Comes before the lock is taken, as runs inside the block below end as busy. Whatever they
  // need, such as the app's executable, must be in the device folder by then.
  ASSERT_EQ(tool("safari status").status, 0);
  {
    // The test process holds the lock itself, which is why the waiting message names getpid(). A
    // time-out of 0 means one try without waiting. The lock must be gone at the end of this block,
    // or the two runs after it could not finish.
    auto held = device::DeviceLock::acquire(device_, std::chrono::milliseconds(0));
    ASSERT_TRUE(held.ok()) << held.error().localizedDescription;
    // A run that waits says so at once, naming the process that holds the device.
    const std::string waiting = "brenvik-device: the device is in use by process " + std::to_string(getpid()) +
                                "; waiting for it up to 0.05 s (--lock-timeout SECONDS)\n";
    // With a time-out of 0 there is no wait and so no waiting line; with 0.05 the line comes first
    // and the busy line follows. The comparison is for the whole output, so nothing else may be
    // printed.
    for (const auto& [arguments, said] : std::vector<std::pair<std::string, std::string>>{
             {"--lock-timeout 0 safari status", ""}, {"--lock-timeout 0.05 launch", waiting}}) {
      SCOPED_TRACE(arguments);
      ToolRun busy = tool(arguments);
      EXPECT_EQ(busy.status, 2) << busy.output;
      EXPECT_EQ(busy.output, said + "brenvik-device: device busy\n");
    }
    const fs::path app = device_ / "Applications" / "Brenvik.app" / "Brenvik";
    // Starts the app's executable directly, without the tool, to show that it honours the same
    // lock and reports under its own name. Input comes from /dev/null so that it cannot read the
    // test's.
    ToolRun busy = finish(run("'" + app.string() + "' --device '" + device_.string() + "' --lock-timeout 0 </dev/null"));
    EXPECT_EQ(busy.status, 2) << busy.output;
    EXPECT_EQ(busy.output, "Brenvik: device busy\n");
  }
  // start() does not wait for the process to end, so the two runs can overlap and compete for the
  // lock. Each must read and write the settings while holding it: otherwise both could read "all
  // off" and the later write would drop the other's change.
  FILE* first = start("safari enable Siftwell");
  FILE* second = start("safari enable Nettlow");
  EXPECT_EQ(finish(first).status, 0);
  EXPECT_EQ(finish(second).status, 0);
  ToolRun status = tool("safari status");
  EXPECT_NE(status.output.find("Siftwell  enabled"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("Nettlow  enabled"), std::string::npos) << status.output;
}

TEST_F(DeviceToolTest, BadCommandsFailClearlyWithStatusTwo) {
  // The cases cover no command, an unknown one, surplus and missing arguments, unknown
  // subcommands, broken JSON, a missing script, a folder given as script, and an unknown option.
  // In "-data 0g" the digit count is even, so it is the g that is refused.
  for (const char* arguments : {"", "dance", "launch now", "tap", "safari reboot", "web-message '{oops'",
                                "script /nonexistent/script", "script /", "--later launch", "defaults write key",
                                "defaults write k -data 0g", "keychain all", "pasteboard a b", "uninstall now"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = tool(arguments);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("brenvik-device: "), std::string::npos) << run.output;
  }
  // A well-formed command whose target is not on the screen ends with 2 as well, so the status
  // alone does not tell a usage error from a failed touch.
  ToolRun missing = tool("tap \"nothing shows this\"");
  EXPECT_EQ(missing.status, 2) << missing.output;
}

// A refused value changes nothing: the value stored before stays.
TEST_F(DeviceToolTest, ARefusedDefaultsValueKeepsTheStoredOne) {
  ASSERT_EQ(tool("defaults write appkey hello").status, 0);
  struct Case {
    std::string arguments;
    std::string answer;
  };
  // The byte ff never occurs in UTF-8, and the answers show it as EF BF BD, the replacement
  // character, which keeps the output itself valid. A hex escape in C++ swallows any hex digits
  // after it, so do not put a letter from a to f right behind \xff. "abc" has 3 digits where a
  // byte takes two.
  const std::vector<Case> cases = {
      {"defaults write appkey 'a\xff'", "'a\xEF\xBF\xBD' is not a usable value for appkey (text that is not valid UTF-8)"},
      {"defaults write 'appkey\xff' x", "'appkey\xEF\xBF\xBD' is not a usable key (text that is not valid UTF-8)"},
      {"defaults write appkey -data", "defaults write takes KEY TEXT or KEY -data HEX"},
      {"defaults write appkey -data abc", "'abc' has an odd count of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = tool(c.arguments);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.answer), std::string::npos) << run.output;
  }
  // Read once after all cases, so a refused write that still reached appkey in any of them shows
  // here.
  EXPECT_EQ(tool("defaults appkey").output, "\"hello\"\n");
}

// The tool's answers on a new device, in order: each says what happened, what covers a control and
// how a person gets past it, or that nothing was done and why.
TEST_F(DeviceToolTest, AnswersSayWhatHappenedOrWhyNothingDid) {
  const fs::path scripts = device_.string() + "-scripts";
  fs::create_directories(scripts);
  // The arguments that run `lines` in one launch.
  auto script = [&](const std::string& name, const std::string& lines) {
    // Runs while the table below is being built, so the scripts are all on disk before the first
    // case starts. Two cases with the same script name would both run the text written last.
    std::ofstream(scripts / name) << lines;
    return "script '" + (scripts / name).string() + "'";
  };
  const std::string guide =
      " is covered by screen BVGuidanceViewController; the app's content blockers are off in Safari's settings: "
      "turn them on with safari enable all (in a shell or script, then background and foreground, as a person "
      "comes back to the app)\n";
  // An unclosed string: 9 characters of opening plus 120,000 x make 120,009 bytes. The answer may
  // quote only the first 100 of them, then gives the size.
  const std::string malformed = "{\"aps\": \"" + std::string(120'000, 'x');
  // Well-formed JSON, refused for depth alone: the object and 600 arrays nest 601 levels, above
  // the limit of 512. Its length is 8 + 600 + 600 + 1 = 1209 bytes.
  const std::string deep = "{\"aps\": " + std::string(600, '[') + std::string(600, ']') + "}";
  struct Case {
    std::string arguments;
    int status;
    std::string answer;  // a part of the output
  };
  // The cases share one device and must keep their order. The two taps refused because of the
  // guide come before "safari enable all"; the same tap then works and clears the alert for the
  // toggle. The second uninstall finds nothing because the first took the app away, and
  // "notifications" repeats the error set just before it. The prefix tells who refused:
  // brenvik-device is the tool, Brenvik is the app. Script answers count lines from 1.
  const std::vector<Case> cases = {
      {"-h", 0, "usage: brenvik-device "},
      {"tap Filter_TabBar", 2, "Brenvik: tap Filter_TabBar: \"Filter_TabBar\"" + guide},
      {"tap 退下", 2, "Brenvik: tap 退下: \"退下\"" + guide},
      {"launch --notification '{\"d\": \"m1\"}'", 0,
       "launched as a tap on the notification {\"d\":\"m1\"}: the app was handed its payload with the launch\n"},
      {"rotate landscape-left", 0, "turned to landscape-left\norientation landscape-left\nscreen BVGuidanceViewController\n"},
      {"''", 2, "brenvik-device: an empty argument is no command\n"},
      // What a person's touch cannot do is refused with the reason, and the way to do it when there is one.
      {script("background", "background\ntoggle 拦截广告\n"), 2,
       "Brenvik: line 2: toggle 拦截广告: the app is in the background, where a person cannot touch it; bring it "
       "back first: foreground\n"},
      {"safari enable all", 0, "Siftwell  enabled"},
      {"tap 退下", 0, "> tap 退下\n"},
      {"toggle 拦截广告 in 拦截字体", 2,
       "Brenvik: toggle 拦截广告 in 拦截字体: no visible switch matches \"拦截广告\" in \"拦截字体\"\n"},
      {script("title", "tap Filter_TabBar\ntap 拦截恶意页面\n"), 2,
       "Brenvik: line 2: tap 拦截恶意页面: \"拦截恶意页面\" is no control, and a tap on its row 4.0 changed nothing; "
       "the controls there: button \"启用恶意页面拦截\"\n"},
      {script("add", "tap Filter_TabBar\ntap 自定义拦截规则\ntap 阻止名单\ntoggle 停用中\ntap Filter_AddIcon\n"
                     "tap 添加\n"),
       2,
       "Brenvik: line 6: tap 添加: \"添加\" is disabled: a touch does nothing\n"},
      {"uninstall", 0,
       "removed the app, its sandbox, its app-group container, its blockers' Safari settings and its notification state "
       "(delivered notifications, permission, token, registration error); the keychain and named pasteboards stay\n"},
      {"uninstall", 0, "the app is not installed: nothing removed\n"},

      // Refusals name the fault and what the command takes; a large input is not repeated whole.
      {"defaults write", 2, "brenvik-device: defaults write takes KEY TEXT or KEY -data HEX\n"},
      {"defaults delete", 2, "brenvik-device: defaults delete takes KEY\n"},
      {"defaults write k -data", 2, "brenvik-device: defaults write takes KEY TEXT or KEY -data HEX\n"},
      {"defaults write k -data 0", 2,
       "brenvik-device: defaults write -data takes two hexadecimal digits a byte; '0' has an odd count of 1\n"},
      {"notify 5", 2, "brenvik-device: notify takes a JSON object, not '5'\n"},
      {"notify '[]'", 2, "brenvik-device: notify takes a JSON object, not '[]'\n"},
      {"notify --id a --id b '{}'", 2, "brenvik-device: notify takes --id once\n"},
      {"notify --id '' '{}'", 2, "brenvik-device: notify --id takes an identifier that is not empty\n"},
      {"notify '" + malformed + "'", 2,
       "brenvik-device: notify needs JSON, not '" + malformed.substr(0, 100) + "...' of " + std::to_string(malformed.size()) +
           " bytes (invalid JSON"},
      {"notify '" + deep + "'", 2,
       "brenvik-device: notify needs JSON, not '" + deep.substr(0, 100) + "...' of " + std::to_string(deep.size()) +
           " bytes (JSON nesting deeper than 512 levels)\n"},
      {"notifications bogus", 2, "brenvik-device: notifications takes nothing, allow, deny, token HEX or fail TEXT\n"},
      {"envelopes bogus", 2, "brenvik-device: envelopes takes nothing or show\n"},
      {"trust /nonexistent.pem", 2, "brenvik-device: cannot read '/nonexistent.pem': No such file or directory\n"},
      {"script /nonexistent/script", 2,
       "brenvik-device: cannot read script '/nonexistent/script': No such file or directory\n"},
      {"inapp card home", 2,
       "Brenvik: inapp card home: asked the push library for the card of \"home\", and no card came: The card message "
       "request failed: /admsg/v2/getmsg: A server with the specified hostname could not be found. (no route to "
       "push.ostrel.brenvik.test)\n"},
      {"notifications fail 'no service'", 0,
       "registration error \"no service\" handed to the app; every registration fails with it until notifications "
       "token\n"},
      {"notifications", 0,
       "registered yes\nregistration error \"no service\"; every registration fails with it until notifications "
       "token\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.answer), std::string::npos) << run.output;
  }
  fs::remove_all(scripts);
}

// Output nobody reads any more (`... | head -3`) ends the run quietly: the same status, and nothing
// on standard error.
TEST_F(DeviceToolTest, AClosedOutputPipeEndsTheRunQuietly) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the only read end closed before the child starts, its writes to the pipe fail from the
  // first one on. Left open, they would simply fill the pipe's buffer and the test would prove
  // nothing.
  close(ends[0]);
  const fs::path errors = device_.string() + ".errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  // Standard error goes to a file so that it can be read once the child has ended.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> words = {foundation::besideExecutable(BRENVIK_DEVICE_TOOL).string(), "--device",
                                    device_.string(), "rotate", "landscape-left"};
  std::vector<char*> argv;
  // argv points into the strings in words, so words must not change until the spawn is done. The
  // list has to end with a null pointer.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the write end by now, and the test writes nothing.
  close(ends[1]);
  int status = 0;
  // Waits before reading the file, so that complaints printed late are seen too.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::ifstream written(errors);
  const std::string complaints(std::istreambuf_iterator<char>(written), {});
  fs::remove(errors);
  // A child killed by SIGPIPE has not exited in the sense of WIFEXITED, so that quiet death fails
  // here, as would an exit status that reports the write error.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << complaints;
  EXPECT_EQ(complaints, "");
}

}  // namespace
