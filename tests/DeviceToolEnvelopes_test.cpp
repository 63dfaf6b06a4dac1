// brenvik-device and the client library's waiting envelopes, listed and decoded without a launch.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;

// Occurrences of `needle` in `text`.
size_t countOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

TEST_F(DeviceToolTest, TheFirstLaunchLeavesOneActivationEnvelopeThatEnvelopesShowDecodes) {
  EXPECT_EQ(tool("envelopes").output, "(no envelope files)\nuc.db: 0 rows\n");
  ASSERT_EQ(tool("launch").status, 0);
  ToolRun shown = tool("envelopes show");
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_EQ(countOf(shown.output, "Sandbox/Library/.ostrel/z==7.2.5&&3.2.0_"), 1u) << shown.output;
  EXPECT_NE(shown.output.find("type z  version 7.2.5  time "), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("address \"5e9c0b27d4f81a3c6b70e2d9\"  serial_num 1"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("checksum ok"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find(R"({"header":{"app_version":"3.2.0","appkey":"5e9c0b27d4f81a3c6b70e2d9","os":"iOS"}})"),
            std::string::npos)
      << shown.output;
  // The push library's launch and register reports and the first session start wait as rows until
  // the activation.
  EXPECT_TRUE(shown.output.ends_with("uc.db: 3 rows\n")) << shown.output;

  ASSERT_EQ(tool("launch").status, 0);
  ToolRun again = tool("envelopes");
  EXPECT_EQ(countOf(again.output, "_envelope.log"), 1u) << "a second launch adds none: " << again.output;
  EXPECT_TRUE(again.output.ends_with("uc.db: 3 rows\n"))
      << "nor a push report of the same day; the second session start waits in ua.db: " << again.output;
  EXPECT_EQ(tool("envelopes now").status, 2);
}

TEST_F(DeviceToolTest, EnvelopesShowTellsADamagedChecksum) {
  ASSERT_EQ(tool("launch").status, 0);
  const fs::path hidden = device_ / "Sandbox" / "Library" / ".ostrel";
  for (const fs::directory_entry& entry : fs::directory_iterator(hidden)) {
    if (!entry.path().string().ends_with("_envelope.log")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // The checksum is the last text of the envelope: 32 hex digits, then the codex field and the end.
    const size_t digit = bytes.size() - 8 - 32;
    bytes[digit] = bytes[digit] == '0' ? '1' : '0';
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
  }
  ToolRun shown = tool("envelopes show");
  EXPECT_NE(shown.output.find("checksum BAD"), std::string::npos) << shown.output;
}

}  // namespace
