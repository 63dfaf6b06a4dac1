/*
 * Runs counters against a temporary device, with presets stored through JSON::update where a gap
 * other than the default is wanted. The cases cover how a preset becomes a gap, relaunch, separate
 * keys, threads and the upper limit of the count.
 */
#include "platform/Hollin/Counter.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "platform/Hollin/Preset.h"
#include "platform/device/testing/TemporaryDevice.h"

namespace hollin {
namespace {

constexpr const char* kKey = "S.UpdateAlert.GapLaunch";

// Increases until reached and answers how many increases of 1 that took.
int increasesUntilReached(Counter counter) {
  // The bound ends the loop for a gap that is never reached; the -1 that follows matches no
  // expected number.
  for (int n = 1; n <= 100; ++n) {
    counter.increase(1);
    if (counter.isReached()) return n;
  }
  return -1;
}

TEST(Counter, GapComesFromThePresetOfTheSameKey) {
  struct Case {
    const char* name;
    nlohmann::json preset;
    int increases;
  };
  const Case cases[] = {
      {"absent", nullptr, static_cast<int>(Counter::kDefaultGap)},
      {"five", 5, 5},
      {"fraction", 2.7, 2},
      {"zero", 0, 1},
      {"negative", -4, 1},
      {"text", "5", static_cast<int>(Counter::kDefaultGap)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each case keeps the count and presets of the case before out of this one.
    device::testing::TemporaryDevice device;
    nlohmann::json presets = nlohmann::json::object();
    // A null preset stands for "absent": the key is left out of the stored object rather than
    // stored as null.
    if (!c.preset.is_null()) presets[kKey] = c.preset;
    ASSERT_TRUE(JSON::update(presets));
    Counter counter = Counter::find(kKey);
    EXPECT_EQ(increasesUntilReached(counter), c.increases);
    counter.reset();
    EXPECT_EQ(counter.count(), 0);
    // The same number of increases is needed again, which shows that reset starts a whole gap
    // anew.
    EXPECT_EQ(increasesUntilReached(counter), c.increases) << "after reset";
  }
}

TEST(Counter, CountsLastAcrossRelaunchAndKeysAreSeparate) {
  device::testing::TemporaryDevice device;
  Counter::find(kKey).increase(2);
  Counter::find("other").increase(5);
  device.relaunch();
  EXPECT_EQ(Counter::find(kKey).count(), 2);
  EXPECT_EQ(Counter::find("other").count(), 5);
  // No preset is stored here, so the gap is the default 3: a count of 2 falls short and one more
  // increase reaches it.
  EXPECT_FALSE(Counter::find(kKey).isReached());
  Counter::find(kKey).increase(1);
  EXPECT_TRUE(Counter::find(kKey).isReached());
}

TEST(Counter, ConcurrentIncreasesAreAllCounted) {
  device::testing::TemporaryDevice device;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) Counter::find(kKey).increase(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 4 threads of 50 increases make 200; two threads reading the same old count would leave less.
  EXPECT_EQ(Counter::find(kKey).count(), 200);
}

TEST(Counter, SaturatesInsteadOfOverflowing) {
  device::testing::TemporaryDevice device;
  Counter counter = Counter::find(kKey);
  counter.increase(std::numeric_limits<std::int64_t>::max());
  counter.increase(1);
  EXPECT_EQ(counter.count(), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace hollin
