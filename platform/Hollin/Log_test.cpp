/*
 * Logs through LLog and reads the lines back from the sandbox's debug.log, from captured standard
 * error, or from both. The cases fix the exact shape of a line, the default caller's place, the
 * shortening of method names, and whole lines under many threads. The last one logs with no
 * current device.
 */
#include "platform/Hollin/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device/VirtualClock.h"
#include "platform/device/testing/TemporaryDevice.h"

namespace hollin {
namespace {

using ::testing::HasSubstr;

// A missing file gives no lines, since the first getline fails at once.
std::vector<std::string> logLines(const device::Device& device) {
  std::ifstream in(device.libraryPath() / "Logs" / "debug.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LLog, WritesOneLineToStandardErrorAndTheSandboxLog) {
  device::testing::TemporaryDevice device;
  // 2030-05-06 07:08:09.250 UTC on the device clock.
  dynamic_cast<device::VirtualClock&>(device->clock())
      .set(device::Clock::TimePoint(std::chrono::milliseconds(1904281689250)));
  ::testing::internal::CaptureStderr();
  // The message holds a line break and the file a directory path, so one call checks both the
  // escaping and the cut to the base name.
  LLog("first\nsecond", "/src/Brenvik/Home.cpp", "viewDidLoad", 42);
  std::string printed = ::testing::internal::GetCapturedStderr();

  std::vector<std::string> lines = logLines(*device);
  ASSERT_EQ(lines.size(), 1u);
  // Standard error and the file must receive the same text; the file's line lacks its line break
  // because getline removes it.
  EXPECT_EQ(printed, lines[0] + "\n");
  EXPECT_EQ(lines[0], "2030-05-06 07:08:09.250 Home.cpp:42 viewDidLoad first\\nsecond");
}

TEST(LLog, NamesTheCallerByDefault) {
  device::testing::TemporaryDevice device;
  ::testing::internal::CaptureStderr();
  LLog("hello");
  ::testing::internal::GetCapturedStderr();

  std::vector<std::string> lines = logLines(*device);
  ASSERT_EQ(lines.size(), 1u);
  // The line number after the colon is left out, so that edits higher up do not break the test.
  EXPECT_THAT(lines[0], HasSubstr("Log_test.cpp:"));
  // GoogleTest turns the test into a class named after suite and case, with the code in TestBody;
  // those are the two parts that the shortening keeps.
  EXPECT_THAT(lines[0], HasSubstr(" LLog_NamesTheCallerByDefault_Test::TestBody hello"));
}

TEST(LLog, ShortensMethodNamesAsEitherCompilerSpellsThem) {
  // The spellings are passed as the method argument, so those of both compilers are checked
  // whichever one builds the test. For the helper function the anonymous namespace is itself one
  // of the last two parts, and so it stays in the result.
  const std::pair<const char*, const char*> cases[] = {
      {"bool ns::Store::replace(const json&)", "Store::replace"},
      {"virtual void ns::{anonymous}::Suite_Case_Test::TestBody()", "Suite_Case_Test::TestBody"},
      {"virtual void ns::(anonymous namespace)::Suite_Case_Test::TestBody()", "Suite_Case_Test::TestBody"},
      {"void ns::(anonymous namespace)::helper(int)", "{anonymous}::helper"},
      {"int main()", "main"},
  };
  device::testing::TemporaryDevice device;
  ::testing::internal::CaptureStderr();
  for (const auto& oneCase : cases) LLog("m", "A.cpp", oneCase.first, 1);
  ::testing::internal::GetCapturedStderr();

  std::vector<std::string> lines = logLines(*device);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    // Calls are made in order, so line i belongs to case i. The spaces on both sides of the
    // expected name make it match whole, so a leftover return type or namespace would fail.
    EXPECT_THAT(lines[i], HasSubstr(std::string(" A.cpp:1 ") + cases[i].second + " m")) << cases[i].first;
  }
}

TEST(LLog, KeepsLinesWholeUnderConcurrentCallers) {
  device::testing::TemporaryDevice device;
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 200;
  const std::string message(300, 'x');
  ::testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kLinesEach; ++i) LLog(message, "f.cpp", "m", 1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ::testing::internal::GetCapturedStderr();

  std::vector<std::string> lines = logLines(*device);
  // 8 threads of 200 calls must give exactly 1600 lines; a message split over lines or two joined
  // in one would change the number.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  // The time at the start varies, so the check covers the rest, with all 300 characters of the
  // message.
  for (const std::string& line : lines) ASSERT_THAT(line, ::testing::EndsWith(" f.cpp:1 m " + message));
}

TEST(LLog, WithoutADeviceWritesToStandardErrorOnly) {
  // Without a current device there is no clock and no sandbox, hence the "-" in place of the time.
  device::Device::setCurrent(nullptr);
  ::testing::internal::CaptureStderr();
  LLog("early", "a.cpp", "main", 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "- a.cpp:7 main early\n");
}

}  // namespace
}  // namespace hollin
