// brenvik-device's shell and help, as a person uses them: the actions piped in, one control picked
// among several of one name, typing under an alert, every verb listed.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::placesInOrder;
using device_tool_testing::ToolRun;

// The lines of the card in `screen` from "row ROW" to the next row.
std::string card(const std::string& screen, const std::string& row) {
  const size_t start = screen.find("    row " + row + "\n");
  if (start == std::string::npos) return "";
  const size_t end = screen.find("    row ", start + 1);
  return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// From a pipe, each screen is headed with its action and a failure names its line; the shell goes
// on after it and ends with status 2. A name two cards share lists the command that picks each.
TEST_F(DeviceToolTest, APipedShellHeadsEachScreenAndPicksOneOfTwoCards) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun run = runShell(
      "tap 退下\n"
      "tap Filter_TabBar\n"
      "tap 启用恶意页面拦截\n"
      "tap 启用挖矿程序拦截\n"
      "tap 关闭拦截\n"
      "tap 关闭拦截 in 拦截挖矿程序\n"
      "help\n"
      "tap 拦截火星语广告\n"
      "screen\n");
  EXPECT_EQ(run.status, 2) << run.output;
  const std::vector<size_t> places = placesInOrder(
      run.output,
      {"> launch\n", "screen BVHomeViewController\n", "> tap 退下\n", "> tap Filter_TabBar\nnavigation bar \"过滤器\"\n",
       "> tap 启用恶意页面拦截\n", "> tap 启用挖矿程序拦截\n",
       "Brenvik: line 5: tap 关闭拦截: \"关闭拦截\" names more than one control; pick one:\n"
       "  tap 关闭拦截 in 拦截恶意页面    (button \"关闭拦截\" in row 4.0)\n"
       "  tap 关闭拦截 in 拦截挖矿程序    (button \"关闭拦截\" in row 6.0)\n",
       "> tap 关闭拦截 in 拦截挖矿程序\n", "> help\n", "  wait SECONDS", "  quit ",
       "Brenvik: line 8: tap 拦截火星语广告: no visible control matches \"拦截火星语广告\"\n", "> screen\n"});
  EXPECT_EQ(std::count(places.begin(), places.end(), std::string::npos), 0) << run.output;
  const size_t help = run.output.find("> help\n");
  EXPECT_EQ(run.output.substr(help, run.output.find("  quit ", help) - help).find("  uninstall "), std::string::npos)
      << "the shell refuses it while the app runs: " << run.output;
  const std::string last = run.output.substr(run.output.rfind("> screen\n"));
  EXPECT_NE(card(last, "4.0").find("button \"关闭拦截\""), std::string::npos) << "the malware card stays on: " << last;
  EXPECT_NE(card(last, "6.0").find("button \"启用挖矿程序拦截\""), std::string::npos) << "the mining card is off: " << last;
}

// An alert over the field being edited takes the typing; once it is gone the field is cleared and
// typed into again.
TEST_F(DeviceToolTest, TypingGoesToTheTopMostPresentation) {
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun run = runShell(
      "tap 退下\n"
      "tap Filter_TabBar\n"
      "tap 自定义拦截规则\n"
      "tap 阻止名单\n"
      "toggle 停用中\n"
      "tap Filter_AddIcon\n"
      "type \"not a link\"\n"
      "tap 添加\n"
      "type more\n"
      "tap 取消\n"
      "tap backBtn\n"
      "tap 好的\n"
      "clear\n"
      "type \"https://Ads.Example.com/banner\"\n"
      "tap 添加\n");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("Brenvik: line 9: type more: the field being edited is covered by alert \"URL\"\n"),
            std::string::npos)
      << run.output;
  for (const char* covered : {"line 10: tap 取消: \"取消\"", "line 11: tap backBtn: \"backBtn\""}) {
    EXPECT_NE(run.output.find("Brenvik: " + std::string(covered) + " is covered by alert \"URL\"; answer it first: tap 好的\n"),
              std::string::npos)
        << run.output;
  }
  std::ifstream rules(device_ / "AppGroup" / "group.com.Mirrowan.Brenvik" / "BlockRules" / "block_blackList.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rules), {}),
            R"([{"action":{"type":"block"},"trigger":{"if-domain":["*ads.example.com"],"url-filter":".*"}}])");
}

// --help lists the tool's own commands and every action, those of the shell included.
TEST_F(DeviceToolTest, HelpListsEveryVerb) {
  ToolRun help = tool("--help");
  ASSERT_EQ(help.status, 0) << help.output;
  EXPECT_EQ(tool("help").output, help.output);
  for (const char* verb :
       {"\n  launch [--notification JSON] ", "\n  shell ", "\n  script FILE ", "\n  screen ", "\n  tap TEXT [in TEXT] [number N] ",
        "\n  toggle TEXT [in TEXT] [number N] ", "\n  type TEXT [into FIELD [in TEXT] [number N]]\n",
        "\n  clear [FIELD [in TEXT] [number N]]\n", "\n  wait SECONDS ", "\n  background ", "\n  foreground ",
        "\n  rotate portrait|upside-down|landscape-left|landscape-right\n", "\n  notify [--id ID] JSON ",
        "\n  safari enable NAME|all ", "\n  network none|wifi|cellular ", "\n  location LAT LNG|off|fail ",
        "\n  device set FIELD VALUE ", "\n  defaults write KEY TEXT ", "\n  notifications token HEX ",
        "\n  log last ", "\n  inapp card LABEL ", "\n  envelopes show ", "\n  analytics ", "\n  --realtime "}) {
    EXPECT_NE(help.output.find(verb), std::string::npos) << verb;
  }
}

}  // namespace
