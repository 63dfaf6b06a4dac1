// brenvik-device through the Filter and Settings tabs, as a person taps through them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::placesInOrder;
using device_tool_testing::ToolRun;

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

// One running app for what a person types: each action shows the screen it leads to, a failed
// action is named and the next line still runs (the shell then ends with status 2), and quit leaves
// the app.
TEST_F(DeviceToolTest, TheShellWalksTheScreensInOneLaunch) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun run = runShell(
      "tap 退下\n"
      "tap Filter_TabBar\n"
      "tap 地域拦截规则\n"
      "tap 拦截火星语广告\n"
      "tap backBtn\n"
      "quit\n"
      "tap Setting_TabBar\n");
  ASSERT_EQ(run.status, 2) << run.output;
  const std::vector<size_t> places =
      placesInOrder(run.output, {"screen BVHomeViewController\n", "> tap 退下\n", "screen BVHomeViewController\n",
                                 "screen BVFilterViewController\n", "screen BVLangBlockViewController\n",
                                 "tap 拦截火星语广告: no visible control matches \"拦截火星语广告\"\n",
                                 "screen BVFilterViewController\n"});
  EXPECT_EQ(std::count(places.begin(), places.end(), std::string::npos), 0) << run.output;
  EXPECT_EQ(run.output.find("BVSettingViewController"), std::string::npos) << "nothing runs after quit";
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

}  // namespace
