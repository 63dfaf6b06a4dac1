/*
 * Runs timers on a temporary device and checks when their handlers are called. The fixture's tests
 * move virtual time through runFor and compare recorded firing times as exact milliseconds, so any
 * drift in the schedule fails them. The last test uses the real clock and checks only that a
 * distant firing does not hold up runUntilIdle.
 */
#include "platform/dispatch/TimerSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"

namespace dispatch {
namespace {

using std::chrono::milliseconds;

class TimerSourceTest : public ::testing::Test {
 protected:
  // Milliseconds of virtual time since the test began.
  long now() const {
    return std::chrono::duration_cast<milliseconds>(device_->clock().now() - start_).count();
  }
  std::shared_ptr<TimerSource> recordingTimer(std::shared_ptr<Queue> queue) {
    auto timer = TimerSource::make(std::move(queue));
    timer->setEventHandler([this] { fired_.push_back(now()); });
    return timer;
  }
  void runFor(double seconds) { device_->dispatch().runFor(seconds); }

  device::testing::TemporaryDevice device_;
  // Must stay below device_: members are initialized in declaration order, and this reads the
  // device's clock.
  const device::Clock::TimePoint start_ = device_->clock().now();
  std::vector<long> fired_;
};

TEST_F(TimerSourceTest, FiresAfterTheDelayThenEveryIntervalAtExactVirtualInstants) {
  auto timer = recordingTimer(Queue::serial("timers"));
  timer->setTimer(1.5, 0.5, 0.01);
  runFor(5);
  EXPECT_TRUE(fired_.empty());  // made suspended
  timer->resume();
  runFor(1.9);  // the first firing was due at 1.5 s while suspended: it comes on resume
  // The late firing comes at 5000; later ones stay on the grid 1.5 + n * 0.5 s. The run ends at
  // 6.9 s, before the one at 7.0.
  EXPECT_EQ(fired_, (std::vector<long>{5000, 5500, 6000, 6500}));
  EXPECT_EQ(timer->leeway(), 0.01);
  timer->cancel();
}

TEST_F(TimerSourceTest, RescheduledTimersKeepOnlyTheNewSchedule) {
  auto timer = recordingTimer(Queue::main());
  timer->setTimer(1, 1, 0);
  timer->resume();
  runFor(2.5);
  timer->setTimer(0.25, 0, 0);  // once, a quarter second from now
  runFor(5);
  // The reschedule happens at 2.5 s, so the new firing is at 2750 and the old schedule's 3000
  // never comes.
  EXPECT_EQ(fired_, (std::vector<long>{1000, 2000, 2750}));
}

TEST_F(TimerSourceTest, NoHandlerCallStartsAfterCancelEvenFromTheHandlerItself) {
  auto timer = TimerSource::make(Queue::global());
  int calls = 0;
  timer->setEventHandler([&] {
    if (++calls == 3) timer->cancel();
  });
  timer->setTimer(0, 0.1, 0);
  timer->resume();
  runFor(2);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(timer->isCancelled());
  // A new schedule and a resume do not revive a cancelled timer.
  timer->setTimer(0, 0.1, 0);
  timer->resume();
  runFor(1);
  EXPECT_EQ(calls, 3);
}

TEST_F(TimerSourceTest, SuspendedFiringsComeAsOneCallWhenResumed) {
  auto timer = recordingTimer(Queue::main());
  timer->setTimer(1, 1, 0);
  timer->resume();
  runFor(1);
  timer->suspend();
  // Suspensions count: two of them need two resumes before the handler runs again.
  timer->suspend();
  runFor(3);
  timer->resume();
  runFor(0.5);
  EXPECT_EQ(fired_, (std::vector<long>{1000}));
  timer->resume();
  runFor(0.6);
  // The second resume comes at 4.5 s. The firings missed at 2, 3 and 4 s arrive as one call at
  // 4500, and the next is back on the grid at 5000.
  EXPECT_EQ(fired_, (std::vector<long>{1000, 4500, 5000}));
  timer->cancel();
}

TEST(TimerSourceRealClockTest, APendingFiringDoesNotKeepTheDeviceBusy) {
  device::testing::TemporaryDevice device(device::Device::ClockKind::real);
  auto timer = TimerSource::make(Queue::main());
  timer->setEventHandler([] {});
  timer->setTimer(3600, 3600, 0);
  timer->resume();
  device->dispatch().runUntilIdle();  // returns at once, not after an hour
  timer->cancel();
}

}  // namespace
}  // namespace dispatch
