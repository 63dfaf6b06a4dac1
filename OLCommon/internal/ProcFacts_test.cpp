/*
 * Writes small texts in the form of Linux's proc files to a temporary directory and checks what
 * the readers of memory, boot time and tracer state make of them. A missing, malformed or
 * overflowing value must give nothing rather than a wrong number. The readers are also called
 * without a path, and then the machine running the tests must give an answer.
 */
#include "OLCommon/internal/ProcFacts.h"

#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryDirectory.h"

namespace olcommon::internal {
namespace {

class ProcFactsTest : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& text) {
    // The counter gives every call a new name (file1, file2), so one test can hold several inputs
    // at once.
    const std::filesystem::path path = directory_ / ("file" + std::to_string(++files_));
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  foundation::testing::TemporaryDirectory directory_;
  int files_ = 0;
};

TEST_F(ProcFactsTest, FreeMemoryIsFreePlusInactive) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> bytes;
  };
  // The first row adds 100 and 50 kB and must not take the 7 kB of "Inactive(anon)".
  // 18014398509481983 is 2^54 - 1: times 1024 it still fits 64 bits, and the 1 kB added to it
  // brings the sum to exactly 2^64, which does not.
  const Case cases[] = {
      {"MemTotal:  900 kB\nMemFree:     100 kB\nInactive(anon): 7 kB\nInactive:     50 kB\n", 150 * 1024},
      {"MemFree: 100 kB\n", std::nullopt},
      {"MemFree: lots\nInactive: 50 kB\n", std::nullopt},
      {"MemFree: -1 kB\nInactive: 50 kB\n", std::nullopt},
      {"MemFree: 99999999999999999999999 kB\nInactive: 1 kB\n", std::nullopt},
      {"MemFree: 18014398509481983 kB\nInactive: 1 kB\n", std::nullopt},
      {"", std::nullopt},
      {"\x00\xff\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(freeAndInactiveMemory(file(c.text)), c.bytes);
  }
  EXPECT_FALSE(freeAndInactiveMemory(directory_ / "missing"));
  EXPECT_FALSE(freeAndInactiveMemory(directory_.path())) << "a directory";
  EXPECT_TRUE(freeAndInactiveMemory()) << "this machine's";
}

TEST_F(ProcFactsTest, BootTimeAndTracerComeFromTheirLines) {
  std::optional<BootTime> boot = bootTime(file("cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 9\n"));
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->seconds, 1700000000);
  EXPECT_EQ(boot->microseconds, 0);
  // The last number is 2^64 - 1, more than a signed 64-bit count of seconds can hold.
  for (const char* junk : {"cpu 1\n", "btime\n", "btime soon\n", "btime 18446744073709551615\n"}) {
    EXPECT_FALSE(bootTime(file(junk))) << junk;
  }

  // An optional holding false equals false but is itself true in a condition. EXPECT_EQ therefore
  // checks the answer here, while the EXPECT_FALSE lines below check that there is none.
  EXPECT_EQ(tracerAttached(file("Name:\tBrenvik\nTracerPid:\t0\nUid:\t1000\n")), false);
  EXPECT_EQ(tracerAttached(file("TracerPid:\t4242\n")), true);
  EXPECT_FALSE(tracerAttached(file("Name:\tBrenvik\n")));
  EXPECT_FALSE(tracerAttached(directory_ / "missing"));
  EXPECT_FALSE(bootTime(directory_ / "missing"));
  EXPECT_TRUE(bootTime()) << "this machine's";
  EXPECT_TRUE(tracerAttached()) << "this process's";
}

TEST_F(ProcFactsTest, DiskAndMemoryOfThisMachine) {
  std::optional<DiskSpace> disk = diskSpaceOf(directory_.path());
  ASSERT_TRUE(disk);
  EXPECT_GT(disk->total, 0u);
  EXPECT_LE(disk->free, disk->total);
  EXPECT_FALSE(diskSpaceOf(directory_ / "missing"));
  EXPECT_GT(physicalMemory().value_or(0), 0u);
}

}  // namespace
}  // namespace olcommon::internal
