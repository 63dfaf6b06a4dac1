#include "platform/simulator/Commands.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/network/Reachability.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenTest.h"

namespace simulator {
namespace {

TEST(SplitWordsTest, WordsAndQuotes) {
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
    EXPECT_EQ(splitWords(c.line), c.words);
  }
  EXPECT_THROW(splitWords("tap \"open"), CommandError);
  EXPECT_THROW(splitWords("tap \"a\"b"), CommandError);
}

TEST(CheckCommandTest, RefusesMalformedLinesAndAcceptsWellFormedOnes) {
  const std::vector<std::string> bad = {
      "dance", "screen now", "tap", "tap a b", "type", "wait soon", "wait -1", "wait 1e9", "wait nan",
      "notify {not json", "notify", "web-message", "safari", "safari reboot", "safari status now",
      "safari enable", "safari disable a b", "route", "route x.test", "route x.test 10.1.1.1:80",
      "route x.test 127.0.0.1:0", "route \"a b\" 127.0.0.1:80", "route off a b", "trust", "network now", "network wired", "network wifi now", "preset",
      "preset get X", "preset set", "preset set X", "preset set X {oops", "preset unset", "preset show all",
      "defaults a b", "defaults write k", "defaults write k -data abc",
      "defaults write k -data zz", "defaults a b c d e", "keychain x", "pasteboard a b",
      "uninstall now", "device set", "device set machine", "device show", "location", "location 31.2",
      "location 91 0", "location 0 -180.5", "location nan 0", "location 1x 2", "location off now", "location on",
      "log all",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    EXPECT_THROW(checkCommand(line), CommandError);
  }
  // JSON goes through the platform's reader, which takes no nesting deeper than it can hand on.
  EXPECT_THROW(checkCommand("notify {\"x\":" + std::string(600, '[') + std::string(600, ']') + "}"), CommandError);
  const std::vector<std::string> good = {
      "", "   # a comment", "screen", "tap \"广告 拦截\"", "toggle ads", "type hello", "wait 1.5",
      "notify {\"content\": \"x\", \"ok\": \"OK\"}", "background", "foreground", "safari status",
      "safari enable all", "safari disable Siftwell", "web-message {\"cmd\": \"ping\"}",
      "route * 127.0.0.1:8443", "route API.brenvik.test [::1]:1", "route off", "route off *", "trust ca.pem",
      "network", "network none", "network wifi", "network cellular", "preset set S.UpdateAlert.Enabled true", "preset set \"a name\" {\"k\": [1, \"v w\"]}",
      "preset unset X", "preset show",
      "defaults", "defaults k",
      "defaults write k text", "defaults write k -data 00ff", "defaults delete k", "keychain", "pasteboard",
      "pasteboard org.OpenUDID.slot.0", "uninstall", "device", "device set machine iPhone15,3",
      "location 31.2304 121.4737", "location -90 180", "location off", "location fail", "log",
  };
  for (const std::string& line : good) {
    SCOPED_TRACE(line);
    EXPECT_NO_THROW(checkCommand(line));
  }
  EXPECT_TRUE(needsApp("tap x"));
  EXPECT_FALSE(needsApp("safari status"));
  EXPECT_FALSE(needsApp("web-message {}"));
  EXPECT_FALSE(needsApp("route off"));
  EXPECT_FALSE(needsApp("preset show"));
  EXPECT_FALSE(needsApp("analytics"));
  EXPECT_FALSE(needsApp("defaults"));
  EXPECT_FALSE(needsApp("uninstall"));
  EXPECT_FALSE(needsApp("location off"));
}

TEST(CommandLineTest, QuotesWordsButPassesJSONThrough) {
  EXPECT_EQ(commandLine({"tap", "广告 拦截"}), "tap \"广告 拦截\"");
  EXPECT_EQ(commandLine({"tap", "a\"b"}), "tap \"a\\\"b\"");
  EXPECT_EQ(commandLine({"tap", ""}), "tap \"\"");
  EXPECT_EQ(commandLine({"safari", "enable", "all"}), "safari enable all");
  EXPECT_EQ(commandLine({"web-message", "{\"cmd\": \"ping\"}"}), "web-message {\"cmd\": \"ping\"}");
  EXPECT_EQ(commandLine({"preset", "set", "a name", "{\"k\": \"v w\"}"}), "preset set \"a name\" {\"k\": \"v w\"}");
  EXPECT_EQ(commandLine({"route", "*", "127.0.0.1:8443"}), "route * 127.0.0.1:8443");
  for (const auto& words : std::vector<std::vector<std::string>>{{"tap", "x \" y"}, {"type", "# not a comment"}}) {
    EXPECT_EQ(splitWords(commandLine(words)), words);
  }
}

class CommandsOnScreenTest : public ui::testing::ScreenTest {
 protected:
  void SetUp() override {
    auto screen = std::make_shared<ui::ViewController>();
    field_->setPlaceholder("domain");
    toggle_->setAccessibilityIdentifier("feature");
    screen->view()->addSubview(field_);
    screen->view()->addSubview(toggle_);
    show(screen);
  }
  std::shared_ptr<ui::TextField> field_ = std::make_shared<ui::TextField>();
  std::shared_ptr<ui::Switch> toggle_ = std::make_shared<ui::Switch>();
};

TEST_F(CommandsOnScreenTest, TapThenTypeFillsTheFieldBeingEdited) {
  EXPECT_THROW(runCommand("type example.com"), CommandError);
  runCommand("tap domain");
  runCommand("type example.com");
  EXPECT_EQ(field_->text(), "example.com");
  runCommand("toggle feature");
  EXPECT_TRUE(toggle_->isOn());
  EXPECT_THROW(runCommand("tap \"nothing shows this\""), CommandError);
}

TEST_F(CommandsOnScreenTest, DeviceFactsTheAppReadsAreSetByCommands) {
  runCommand("location 31.2304 121.4737");
  EXPECT_EQ(device_->currentDescription().location, device::LocationSetting::fixAt(31.2304, 121.4737));
  runCommand("location fail");
  EXPECT_EQ(device_->currentDescription().location.state, device::LocationSetting::State::failure);
  runCommand("device set name \"Bo's iPad\"");
  runCommand("device set wifiSSID Office");
  EXPECT_EQ(device_->currentDescription().name, "Bo's iPad");
  EXPECT_EQ(device_->currentDescription().wifiSSID, "Office");
  EXPECT_THROW(runCommand("device set wifiBSSID 12:34"), CommandError);
}

TEST_F(CommandsOnScreenTest, TheNetworkVerbReachesTheRunningAppsReachabilityCallbacks) {
  std::shared_ptr<network::Reachability> reachability = network::Reachability::withHostName("brenvik.test");
  std::vector<network::ReachabilityFlags> heard;
  reachability->setCallback([&](network::ReachabilityFlags flags) { heard.push_back(flags); });
  ASSERT_TRUE(reachability->scheduleWithCurrentRunLoop());
  for (const char* line : {"network none", "network cellular", "network cellular", "network wifi"}) runCommand(line);
  device_->dispatch().runUntilIdle();
  EXPECT_EQ(heard, (std::vector<network::ReachabilityFlags>{
                       0, network::kReachabilityFlagReachable | network::kReachabilityFlagIsWWAN,
                       network::kReachabilityFlagReachable}));
}

TEST_F(CommandsOnScreenTest, WaitMovesTheDeviceClock) {
  const double before = device_->clock().secondsSince1970();
  runCommand("wait 2.5");
  EXPECT_DOUBLE_EQ(device_->clock().secondsSince1970() - before, 2.5);
}

}  // namespace
}  // namespace simulator
