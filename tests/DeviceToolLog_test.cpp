// The device's log through brenvik-device: each line timed, each launch marked, a repeated failure
// written once with its count, the last launch alone.

#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/testing/DeviceToolTest.h"

namespace {
using device_tool_testing::DeviceToolTest;
using device_tool_testing::occurrences;
using device_tool_testing::ToolRun;

// Without a route, each upload run fails alike: in one launch the failure is written once and
// counted at the end.
TEST_F(DeviceToolTest, TheLogTimesEachLineMarksEachLaunchAndCountsRepeats) {
  ASSERT_EQ(runShell("background\nforeground\nbackground\nforeground\n").status, 0);
  ASSERT_EQ(tool("launch").status, 0);
  const ToolRun all = tool("log");
  const ToolRun last = tool("log last");
  ASSERT_EQ(last.status, 0) << last.output;
  EXPECT_EQ(occurrences(all.output, "  launch\n"), 2u) << all.output;
  EXPECT_EQ(occurrences(last.output, "  launch\n"), 1u) << last.output;
  EXPECT_EQ(last.output.find("==== "), 0u) << last.output;
  EXPECT_TRUE(all.output.ends_with(last.output));

  const std::string first = all.output.substr(0, all.output.size() - last.output.size());
  const std::string failure = "  Network: no route to ulogs.ostrel.brenvik.test; the request fails unsent\n";
  EXPECT_EQ(occurrences(first, failure), 1u) << first;
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(\) Network: no route to ulogs\.ostrel\.brenvik\.test;)")))
      << "counted: " << first;
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  \(\d+ times in this launch, )"
                                                  R"(the last at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\) Network: no route to ulogs)")))
      << first;

  const std::regex timed(R"((==== )?\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  .*| {25}.*)");
  std::istringstream lines(all.output);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, timed)) << line;
}

// Safari's settings take a blocker's name in any case; an unknown one lists them.
TEST_F(DeviceToolTest, SafariTakesNamesInAnyCaseAndListsThemForAnUnknownOne) {
  ToolRun enabled = tool("safari enable siftwell");
  ASSERT_EQ(enabled.status, 0) << enabled.output;
  EXPECT_NE(enabled.output.find("Siftwell  enabled"), std::string::npos) << enabled.output;
  ToolRun unknown = tool("safari enable Quellary");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("no content blocker named 'Quellary'; the content blockers are Gardwick, Nettlow, "
                                "Siftwell, Spoorlin, Tailorin, Terravox (or all)"),
            std::string::npos)
      << unknown.output;
}

}  // namespace
