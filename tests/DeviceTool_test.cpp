// brenvik-device end to end: the built bundle installed on a fresh device directory and run.

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/device/DeviceLock.h"
#include "platform/network/testing/LoopbackHTTPSServer.h"
#include "platform/network/testing/TestAuthority.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Pasteboard.h"
#include "platform/foundation/ExecutablePath.h"

namespace {
namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string output;  // standard output and standard error
};

class DeviceToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = fs::temp_directory_path() / ("device-tool-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(device_);
  }
  void TearDown() override { fs::remove_all(device_); }

  // Arguments are fixed strings of the test; single-quoted for the shell.
  ToolRun tool(const std::string& arguments) { return finish(start(arguments)); }

  // Starts the tool without waiting for it; finish() collects it.
  FILE* start(const std::string& arguments) {
    return run("'" + foundation::besideExecutable(BRENVIK_DEVICE_TOOL).string() + "' --device '" + device_.string() + "' " + arguments);
  }
  static FILE* run(const std::string& command) { return popen((command + " 2>&1").c_str(), "r"); }
  static ToolRun finish(FILE* pipe) {
    ToolRun run{-1, ""};
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // The lines run in one launch.
  ToolRun runScript(const std::string& lines) {
    const fs::path script = device_.string() + ".script";
    std::ofstream(script) << lines;
    ToolRun run = tool("script '" + script.string() + "'");
    fs::remove(script);
    return run;
  }

  fs::path device_;
};

TEST_F(DeviceToolTest, LaunchShowsTheGuideUntilTheBlockersAreOnInSafari) {
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  EXPECT_NE(launch.output.find("screen BVGuidanceViewController"), std::string::npos) << launch.output;
  EXPECT_TRUE(fs::exists(device_ / "Applications" / "Brenvik.app" / "PlugIns" / "Siftwell.appex"));

  ASSERT_EQ(tool("safari enable all").status, 0);
  launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  EXPECT_EQ(launch.output.find("BVGuidanceViewController"), std::string::npos) << launch.output;
  EXPECT_NE(launch.output.find("广告拦截"), std::string::npos) << launch.output;
}

TEST_F(DeviceToolTest, SafariSettingsAndTheWebExtensionAnswerWithoutTheApp) {
  ToolRun status = tool("safari status");
  ASSERT_EQ(status.status, 0) << status.output;
  EXPECT_NE(status.output.find("Siftwell  disabled  rules -  error -"), std::string::npos) << status.output;

  ASSERT_EQ(tool("safari enable all").status, 0);
  ASSERT_EQ(tool("safari disable Nettlow").status, 0);
  status = tool("safari status");
  EXPECT_NE(status.output.find("Siftwell  enabled"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("Nettlow  disabled"), std::string::npos) << status.output;

  ToolRun ping = tool("web-message '{\"cmd\": \"ping\"}'");
  ASSERT_EQ(ping.status, 0) << ping.output;
  EXPECT_NE(ping.output.find("{\"data\":\"{\\\"rules_version\\\":0}\"}"), std::string::npos) << ping.output;
}

TEST_F(DeviceToolTest, ScriptRunsInOneLaunchAndShowsTheNotificationAlert) {
  const fs::path script = device_.string() + ".script";
  std::ofstream(script) << "# a payload alert shows after one second\n"
                           "notify {\"content\": \"新规则\", \"ok\": \"好\"}\n"
                           "wait 1.5\n";
  ToolRun run = tool("script '" + script.string() + "'");
  fs::remove(script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("新规则"), std::string::npos) << run.output;
}

TEST_F(DeviceToolTest, EachActionShowsWhatAppearedWithItsDeviceTime) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  const fs::path script = device_.string() + ".script";
  std::ofstream(script) << "tap 退下\ntoggle 拦截广告\n";
  ToolRun toggle = tool("script '" + script.string() + "'");
  ASSERT_EQ(toggle.status, 0) << toggle.output;
  EXPECT_NE(toggle.output.find("+0.0s  presented alert \"提示\", label \"是否想要启用推荐的拦截设置\""), std::string::npos)
      << "the launch's own timeline: " << toggle.output;
  EXPECT_NE(toggle.output.find("+0.0s  haptic selection\n"
                               "+0.0s  progress [spinner] \"Safari正在处理规则\"\n"
                               "+1.0s  progress [success] \"处理完成\"\n"
                               "+1.0s  haptic notification success\n"
                               "+2.5s  progress dismissed\n"
                               "screen BVHomeViewController\n"),
            std::string::npos)
      << toggle.output;

  // A list that no longer parses: the rebuild fails and says so.
  std::ofstream(device_ / "AppGroup" / "group.com.Mirrowan.Brenvik" / "BlockRules" / "block_annoyances.json") << "[oops";
  ToolRun failed = tool("toggle 拦截扰人内容");
  ASSERT_EQ(failed.status, 0) << failed.output;
  EXPECT_NE(failed.output.find("+0.0s  progress [spinner] \"Safari正在处理规则\"\n"
                               "+1.0s  progress [error] \"规则更新失败\"\n"
                               "+1.0s  haptic notification error\n"
                               "+2.5s  progress dismissed\n"),
            std::string::npos)
      << failed.output;
  fs::remove(script);
}

TEST_F(DeviceToolTest, APresetBringsUpTheOfferCardAndItsLinkIsOpened) {
  const fs::path script = device_.string() + ".script";
  std::ofstream(script) << "preset set S.UpdateAlert.Enabled true\n"
                           "preset set S.UpdateAlert.GapLaunch 1\n"
                           "preset set S.UpdateAlert.Contents {\"mainTitle\": \"限时优惠\", \"actionTitle\": \"去看看\", "
                           "\"actionLink\": \"https://brenvik.test/offer\"}\n"
                           "background\n"
                           "foreground\n"
                           "tap 去看看\n";
  ToolRun run = tool("script '" + script.string() + "'");
  fs::remove(script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("+0.0s  presented screen MCommonAlert, image Alert_Update, label \"限时优惠\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("openURL {\"opened\":true,\"options\":{},\"url\":\"https://brenvik.test/offer\"}\n"),
            std::string::npos)
      << run.output;

  ToolRun presets = tool("preset show");
  EXPECT_NE(presets.output.find("S.UpdateAlert.GapLaunch 1\n"), std::string::npos) << presets.output;
  ASSERT_EQ(tool("preset unset S.UpdateAlert.Enabled").status, 0);
  EXPECT_EQ(tool("preset show").output.find("S.UpdateAlert.Enabled"), std::string::npos);
}

TEST_F(DeviceToolTest, RoutesAndTrustedRootsAreKeptOnTheDevice) {
  ToolRun launch = tool("launch");
  EXPECT_NE(launch.output.find("Network: no route to store-lookup.brenvik.test"), std::string::npos)
      << "the store lookup fails unsent, and says so: " << launch.output;

  const fs::path root = device_.string() + "-root.pem";
  std::ofstream(root) << network::testing::TestAuthority("Tool Test Root").pem();
  ASSERT_EQ(tool("route '*' 127.0.0.1:8443").status, 0);
  ASSERT_EQ(tool("route store-lookup.brenvik.test '[::1]:9443'").status, 0);
  ASSERT_EQ(tool("trust '" + root.string() + "'").status, 0);
  fs::remove(root);
  ToolRun network = tool("network");
  ASSERT_EQ(network.status, 0) << network.output;
  EXPECT_NE(network.output.find("route * -> 127.0.0.1:8443\n"
                                "route store-lookup.brenvik.test -> [::1]:9443\n"
                                "trusted CN = Tool Test Root  sha256 "),
            std::string::npos)
      << network.output;

  ASSERT_EQ(tool("route off store-lookup.brenvik.test").status, 0);
  EXPECT_EQ(tool("network").output.find("store-lookup"), std::string::npos);
}

TEST_F(DeviceToolTest, BadNetworkAndPresetInputIsRefusedAndStoresNothing) {
  const fs::path junk = device_.string() + "-junk.pem";
  std::ofstream(junk) << "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
  const std::string bad[] = {"route x.test 10.0.0.1:80", "route x.test localhost:80", "route x.test 127.0.0.1",
                             "route 'a b' 127.0.0.1:80", "route off nothing.test", "route off a b",
                             "trust '" + junk.string() + "'", "trust /nonexistent/root.pem",
                             "preset set X '{bad'", "preset set X", "preset unset missing", "preset"};
  for (const std::string& arguments : bad) {
    SCOPED_TRACE(arguments);
    ToolRun run = tool(arguments);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("brenvik-device: "), std::string::npos) << run.output;
  }
  fs::remove(junk);
  EXPECT_EQ(tool("network").output.rfind("route none: no request leaves the device\ntrusted none\nconnection wifi\n", 0), 0u);
  ASSERT_EQ(tool("network none").status, 0);
  EXPECT_NE(tool("network").output.find("connection none\ninterface lo0 inet 127.0.0.1"), std::string::npos);
  EXPECT_EQ(tool("preset show").output, "no presets\n");
}

TEST_F(DeviceToolTest, DefaultsAreShownWrittenAndDeleted) {
  ASSERT_EQ(tool("defaults write greeting \"hello there\"").status, 0);
  ASSERT_EQ(tool("defaults write blob -data 00ff10").status, 0);
  ToolRun all = tool("defaults");
  ASSERT_EQ(all.status, 0) << all.output;
  EXPECT_NE(all.output.find("\"greeting\": \"hello there\""), std::string::npos) << all.output;
  EXPECT_NE(all.output.find("\"blob\": \"AP8Q\""), std::string::npos) << all.output;
  EXPECT_EQ(tool("defaults greeting").output, "\"hello there\"\n");
  ASSERT_EQ(tool("defaults delete greeting").status, 0);
  EXPECT_EQ(tool("defaults greeting").output, "(no value)\n");
}

TEST_F(DeviceToolTest, ALaunchStartsTheClientLibrary) {
  ToolRun launch = tool("launch");
  ASSERT_EQ(launch.status, 0) << launch.output;
  EXPECT_EQ(tool("defaults appkey").output, "\"5e9c0b27d4f81a3c6b70e2d9\"\n");
  ToolRun identifier = tool("defaults olZidData");
  EXPECT_NE(identifier.output.find("\"zdata_ver\": \"2.3.0\""), std::string::npos) << identifier.output;
  EXPECT_TRUE(fs::exists(device_ / "Sandbox" / "Library" / ".ostrel" / "olconfig" / "localConfig"));
}

TEST_F(DeviceToolTest, KeychainAndPasteboardsAreShownAndOutliveUninstall) {
  {
    auto device = device::Device::open(device_, device::Device::ClockKind::virtualTime);
    security::Keychain(*device).add({"com.Mirrowan.Brenvik", "olOidStr", security::Accessibility::afterFirstUnlock, "udid"});
    auto slot = ui::Pasteboard::withName(*device, "org.OpenUDID.slot.0", true);
    slot->setPersistent(true);
    slot->setData("record", "org.OpenUDID");
  }
  ASSERT_EQ(tool("defaults write greeting hello").status, 0);
  const std::string item =
      "service \"com.Mirrowan.Brenvik\"  account \"olOidStr\"  accessibility afterFirstUnlock  data 4 bytes\n";
  EXPECT_EQ(tool("keychain").output, item);
  EXPECT_EQ(tool("pasteboard").output, "\"org.OpenUDID.slot.0\"  persistent  1 type\n");
  EXPECT_EQ(tool("pasteboard org.OpenUDID.slot.0").output, "\"org.OpenUDID\"  6 bytes\n");
  EXPECT_EQ(tool("pasteboard nothing").status, 2);

  ToolRun removed = tool("uninstall");
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_FALSE(fs::exists(device_ / "Applications" / "Brenvik.app"));
  EXPECT_EQ(tool("defaults greeting").output, "(no value)\n");
  EXPECT_EQ(tool("keychain").output, item);
  EXPECT_EQ(tool("pasteboard").output, "\"org.OpenUDID.slot.0\"  persistent  1 type\n");
  EXPECT_TRUE(fs::exists(device_ / "Applications" / "Brenvik.app" / "Brenvik")) << "the next command installs afresh";
}

TEST_F(DeviceToolTest, DeviceFactsAreShownAndChanged) {
  ASSERT_EQ(tool("device set machine iPad13,4").status, 0);
  ASSERT_EQ(tool("device set carrier null").status, 0);
  ASSERT_EQ(tool("device set osVersion 18.0").status, 0);
  ToolRun facts = tool("device");
  ASSERT_EQ(facts.status, 0) << facts.output;
  EXPECT_NE(facts.output.find("\"machine\": \"iPad13,4\""), std::string::npos) << facts.output;
  EXPECT_NE(facts.output.find("\"carrier\": null"), std::string::npos) << facts.output;
  EXPECT_NE(facts.output.find("\"osVersion\": \"18.0\""), std::string::npos) << facts.output;
  for (const char* arguments : {"device set machine x86_64", "device set noSuchField 1", "device set machine",
                                       "device set advertisingIdentifier not-a-uuid"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = tool(arguments);
    EXPECT_EQ(run.status, 2) << run.output;
  }
}

// One process uses a device at a time: the tool and the app wait for it up to the time-out, then
// end as "device busy"; two runs at once both finish and neither change is lost.
TEST_F(DeviceToolTest, OneProcessUsesTheDeviceAtATime) {
  ASSERT_EQ(tool("safari status").status, 0);
  {
    auto held = device::DeviceLock::acquire(device_, std::chrono::milliseconds(0));
    ASSERT_TRUE(held.ok()) << held.error().localizedDescription;
    for (const char* arguments : {"--lock-timeout 0 safari status", "--lock-timeout 0.05 launch"}) {
      SCOPED_TRACE(arguments);
      ToolRun busy = tool(arguments);
      EXPECT_EQ(busy.status, 2) << busy.output;
      EXPECT_EQ(busy.output, "brenvik-device: device busy\n");
    }
    const fs::path app = device_ / "Applications" / "Brenvik.app" / "Brenvik";
    ToolRun busy = finish(run("'" + app.string() + "' --device '" + device_.string() + "' --lock-timeout 0 </dev/null"));
    EXPECT_EQ(busy.status, 2) << busy.output;
    EXPECT_EQ(busy.output, "Brenvik: device busy\n");
  }
  FILE* first = start("safari enable Siftwell");
  FILE* second = start("safari enable Nettlow");
  EXPECT_EQ(finish(first).status, 0);
  EXPECT_EQ(finish(second).status, 0);
  ToolRun status = tool("safari status");
  EXPECT_NE(status.output.find("Siftwell  enabled"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("Nettlow  enabled"), std::string::npos) << status.output;
}

TEST_F(DeviceToolTest, BadCommandsFailClearlyWithStatusTwo) {
  for (const char* arguments : {"", "dance", "launch now", "tap", "safari reboot", "web-message '{oops'",
                                "script /nonexistent/script", "script /", "--later launch", "defaults write key",
                                "defaults write k -data 0g", "keychain all", "pasteboard a b", "uninstall now"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = tool(arguments);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("brenvik-device: "), std::string::npos) << run.output;
  }
  ToolRun missing = tool("tap \"nothing shows this\"");
  EXPECT_EQ(missing.status, 2) << missing.output;
}

// The Filter tab through the device tool, one launch after another as a person would use it. The
// tool lets the device settle after each action, so every reload has ended before the next tap.
class FilterTabToolTest : public DeviceToolTest {
 protected:
  std::string ruleFile(const std::string& name) const {
    std::ifstream in(device_ / "AppGroup" / "group.com.Mirrowan.Brenvik" / "BlockRules" / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  nlohmann::json rules(const std::string& name) const { return nlohmann::json::parse(ruleFile(name)); }
};

TEST_F(FilterTabToolTest, CardsListsAndATypedLinkAddedAndDeleted) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun cards = runScript(
      "tap 退下\n"
      "tap Filter_TabBar\n"
      "tap 启用自动展开全文\n"
      "tap 启用恶意页面拦截\n"
      "tap 地域拦截规则\n"
      "toggle 拦截德语广告\n"
      "tap backBtn\n"
      "screen\n");
  ASSERT_EQ(cards.status, 0) << cards.output;
  EXPECT_NE(cards.output.find("screen BVFilterViewController"), std::string::npos) << cards.output;
  EXPECT_NE(cards.output.find("button \"关闭拦截\""), std::string::npos) << "cards drawn on: " << cards.output;
  EXPECT_NE(tool("web-message '{\"cmd\": \"ping\"}'").output.find(R"({\"rules_version\":1})"), std::string::npos);
  EXPECT_NE(tool("web-message '{\"cmd\": \"get_rules\"}'").output.find(R"(\"showMoreStatus\":true)"), std::string::npos);
  EXPECT_EQ(rules("gardwickExt.json"), rules("block_malware.json"));
  EXPECT_EQ(rules("terravoxExt.json"), rules("block_German.json"));

  ToolRun added = runScript(
      "tap Filter_TabBar\n"
      "tap 自定义拦截规则\n"
      "tap 阻止名单\n"
      "toggle 停用中\n"
      "tap Filter_AddIcon\n"
      "type https://Ads.Example.com/banner\n"
      "tap 添加\n");
  ASSERT_EQ(added.status, 0) << added.output;
  const std::string rule =
      R"({"action":{"type":"block"},"trigger":{"if-domain":["*ads.example.com"],"url-filter":".*"}})";
  EXPECT_EQ(ruleFile("block_blackList.json"), "[" + rule + "]");
  EXPECT_EQ(ruleFile("tailorinExt.json"), "[" + rule + "]");
  EXPECT_NE(tool("safari status").output.find("Tailorin  enabled  rules 1  error -"), std::string::npos);

  ToolRun deleted = runScript(
      "tap Filter_TabBar\n"
      "tap 自定义拦截规则\n"
      "tap 阻止名单\n"
      "tap ads.example.com\n"
      "tap 删除\n"
      "tap 删除\n"
      "tap backBtn\n"
      "screen\n");
  ASSERT_EQ(deleted.status, 0) << deleted.output;
  EXPECT_NE(deleted.output.find("label \"0 条规则\""), std::string::npos) << deleted.output;
  EXPECT_EQ(ruleFile("block_blackList.json"), "[]");
  EXPECT_EQ(rules("tailorinExt.json"), rules("block_ignore.json"));
}

// Where each of `parts` stands in `text`, each after the one before; npos from the first missing.
std::vector<size_t> placesInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<size_t> places;
  size_t from = 0;
  for (const std::string& part : parts) {
    from = from == std::string::npos ? from : text.find(part, from);
    places.push_back(from);
  }
  return places;
}

// The guide from the Filter tab's tag-blocking card, page by page, until it closes and the test
// page opens.
TEST_F(FilterTabToolTest, TheTagGuidePagesThroughAndCloses) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun run = runScript(
      "tap 退下\n"
      "tap Filter_TabBar\n"
      "tap 现在启用\n"
      "screen\n"
      "tap 下一步\n"
      "screen\n"
      "tap 下一步\n"
      "screen\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<size_t> places =
      placesInOrder(run.output, {"+0.0s  presented screen BVTagGuideViewController",
                                 "screen BVTagGuideViewController\n", "FirstStep_CN.mov\" [playing]",
                                 "screen BVTagGuideViewController\n", "SecondStep_CN.mov\" [playing]",
                                 "+0.0s  dismissed screen BVTagGuideViewController",
                                 "openURL {\"opened\":true,\"options\":{},\"url\":\"https://www.baidu.com\"}\n",
                                 "screen BVFilterViewController\n"});
  EXPECT_EQ(std::count(places.begin(), places.end(), std::string::npos), 0) << run.output;
  EXPECT_EQ(run.output.find("screen BVTagGuideViewController\n", places[5]), std::string::npos) << run.output;
}

// The Settings tab's rows, each tapped in one launch, and what each asked of the system.
TEST_F(DeviceToolTest, TheSettingsRowsAskTheSystem) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun run = runScript(
      "tap 退下\n"
      "tap Setting_TabBar\n"
      "tap 意见反馈\n"
      "tap 分享给朋友们\n"
      "tap 给我们好评\n"
      "tap 隐私政策\n"
      "tap 用户协议\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<size_t> places = placesInOrder(
      run.output,
      {R"(feedback-mail {"body":"","presenter":"BVSettingViewController","recipient":"support@mirrowan.com","subject":""})",
       R"(share {"anchor":"MPSettingViewCell","appID":"1623049871","comment":")",
       R"(review-request {"appID":"1623049871","trigger":"request"})",
       R"(openURL {"opened":true,"options":{},"url":"https://www.mirrowan.com/Quellary/PrivacyPolicy.html"})",
       R"(openURL {"opened":true,"options":{},"url":"https://www.mirrowan.com/Quellary/UserAgreement.html"})"});
  EXPECT_EQ(std::count(places.begin(), places.end(), std::string::npos), 0) << run.output;
}

// A lookup server of our own, reached through a route and a trusted root: the preset's app shows
// under the Settings header, and tapping it opens its store page.
TEST_F(DeviceToolTest, APresetAndARoutedLookupServiceShowTheFeaturedApps) {
  network::testing::LoopbackHTTPSServer https({"featured-lookup.brenvik.test"});
  https.server().Get("/lookup", [](const httplib::Request& request, httplib::Response& response) {
    const std::string icon = "https://featured-lookup.brenvik.test/icon.png";
    response.set_content(nlohmann::json{{"results", {{{"trackId", 1623049871}, {"trackName", "商店名"},
                                                      {"artworkUrl100", icon}}}},
                                        {"asked", request.target}}
                             .dump(),
                         "application/json");
  });
  https.server().Get("/icon.png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("png", "image/png");
  });
  https.start();
  const fs::path root = device_.string() + "-root.pem";
  std::ofstream(root) << https.authority().pem();
  ASSERT_EQ(tool("route featured-lookup.brenvik.test " + https.endpoint()).status, 0);
  ASSERT_EQ(tool("trust '" + root.string() + "'").status, 0);
  fs::remove(root);
  ASSERT_EQ(tool("safari enable all").status, 0);

  ToolRun run = runScript(
      "preset set S.Ad.settingsFeaturedApps {\"apps\": [\"1623049871\"], \"rowHeight\": 60, "
      "\"1623049871\": {\"zh-Hans\": \"精选应用\"}}\n"
      "tap 退下\n"
      "tap Setting_TabBar\n"
      "screen\n"
      "tap 精选应用\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<size_t> places =
      placesInOrder(run.output, {R"(app-store {"appID":"1623049871","inApp":true})",
                                 "screen BVSettingViewController\n"
                                 "  table\n"
                                 "    image Logo\n"
                                 "    label \"Version ",
                                 "\"\n"
                                 "    table\n"
                                 "      row 0.0 selected\n"
                                 "        image https://featured-lookup.brenvik.test/icon.png\n"
                                 "        label \"精选应用\"\n"
                                 "    row 0.0\n"});
  EXPECT_EQ(std::count(places.begin(), places.end(), std::string::npos), 0) << run.output;
}

}  // namespace
