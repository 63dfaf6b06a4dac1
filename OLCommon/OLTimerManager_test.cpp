/*
 * Drives named timers on the test device's virtual clock and compares the labels and rounded
 * seconds at which they fire. Time moves through runFor, so the tests state exact instants without
 * waiting. They cover repeating, re-armed, one-shot and refused timers, and check with existTimer
 * whether a name is still held.
 */
#include "OLCommon/OLTimerManager.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/testing/LibraryTest.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;

class OLTimerManagerTest : public testing::LibraryTest {
 protected:
  // Seconds since the test began.
  double now() const { return device_->clock().secondsSince1970() - start_; }
  std::function<void()> record(const char* label) {
    // Rounding to whole seconds hides small floating-point differences in the clock values.
    return [this, label] { firings_.push_back(label + std::string(" at ") + std::to_string(std::lround(now()))); };
  }

  OLTimerManager& timers_ = OLTimerManager::sharedInstance();
  const double start_ = device_->clock().secondsSince1970();
  std::vector<std::string> firings_;
};

TEST_F(OLTimerManagerTest, RepeatingTimersFireEveryIntervalUntilCancelled) {
  ASSERT_TRUE(timers_.scheduledDispatchTimerWithName("KOLRealTimerForBegonia", 30, nullptr, true, record("report")));
  device_->dispatch().runFor(29.9);
  EXPECT_TRUE(firings_.empty());
  // 29.9 and 60.1 make 90 seconds, so the third firing falls on the very end of the run.
  device_->dispatch().runFor(60.1);
  EXPECT_THAT(firings_, ElementsAre("report at 30", "report at 60", "report at 90"));
  EXPECT_TRUE(timers_.existTimer("KOLRealTimerForBegonia"));
  timers_.cancelTimerWithName("KOLRealTimerForBegonia");
  device_->dispatch().runFor(100);
  EXPECT_EQ(firings_.size(), 3u);
  EXPECT_FALSE(timers_.existTimer("KOLRealTimerForBegonia"));
}

TEST_F(OLTimerManagerTest, SchedulingANameAgainTakesTheNewIntervalAndAction) {
  auto main = dispatch::Queue::main();
  timers_.scheduledDispatchTimerWithName("policy", 10, main, true, record("first"));
  device_->dispatch().runFor(5);
  // Re-armed at second 5, the timer counts 20 from there and fires at 25 and 45. The first action
  // was due at 10 and must not show up before the run ends at 50.
  timers_.scheduledDispatchTimerWithName("policy", 20, main, true, record("second"));
  device_->dispatch().runFor(45);
  EXPECT_THAT(firings_, ElementsAre("second at 25", "second at 45"));
}

TEST_F(OLTimerManagerTest, AOneShotTimerFiresOnceAndIsForgotten) {
  timers_.scheduledDispatchTimerWithName("once", 5, dispatch::Queue::main(), false, record("once"));
  device_->dispatch().runFor(30);
  EXPECT_THAT(firings_, ElementsAre("once at 5"));
  EXPECT_FALSE(timers_.existTimer("once"));
}

TEST_F(OLTimerManagerTest, AOneShotTimerReArmedByItsActionKeepsRunning) {
  auto main = dispatch::Queue::main();
  timers_.scheduledDispatchTimerWithName("retry", 5, main, false, [&] {
    // record only builds the function; the second pair of parentheses runs it.
    record("first")();
    timers_.scheduledDispatchTimerWithName("retry", 10, main, false, record("retry"));
  });
  device_->dispatch().runFor(6);
  // At second 6 the first shot is over, yet the name must survive because its action took a newer
  // scheduling. The retry is due at 5 + 10 = 15.
  EXPECT_TRUE(timers_.existTimer("retry"));
  device_->dispatch().runFor(30);
  EXPECT_THAT(firings_, ElementsAre("first at 5", "retry at 15"));
  EXPECT_FALSE(timers_.existTimer("retry"));
}

TEST_F(OLTimerManagerTest, IntervalsThatAreNotPositiveAndFiniteAreRefused) {
  for (double interval : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    // All four intervals share one name, so a single existTimer check below shows that no refused
    // call left an entry behind.
    EXPECT_FALSE(timers_.scheduledDispatchTimerWithName("bad", interval, nullptr, true, record("bad"))) << interval;
  }
  EXPECT_FALSE(timers_.scheduledDispatchTimerWithName("", 1, nullptr, true, record("unnamed")));
  EXPECT_FALSE(timers_.scheduledDispatchTimerWithName("no action", 1, nullptr, true, nullptr));
  EXPECT_FALSE(timers_.existTimer("bad"));
  // Cancelling an unknown name must simply do nothing.
  timers_.cancelTimerWithName("never scheduled");
  device_->dispatch().runFor(10);
  EXPECT_TRUE(firings_.empty());
}

}  // namespace
}  // namespace olcommon
