/*
 * Checks how the runtime drives time and work: the order and instants of delayed work on the
 * virtual clock, waiting for chains across queues, settling, the real clock, the main-thread rule
 * and shutdown. The table-driven part schedules delays, lets fired work schedule its followers,
 * and compares the recorded labels and times with the expected list. The remaining tests each
 * build their own device and drive it directly.
 */
#include "platform/dispatch/Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/VirtualClock.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/internal/Core.h"

namespace dispatch {
namespace {

using device::testing::TemporaryDevice;
using std::chrono::milliseconds;

// Work scheduled with a delay: at the start when `after` is empty, else when `after` fires.
struct Delay {
  std::string label;
  double seconds;
  std::string after;
  Queue::Kind queue = Queue::Kind::main;
};

// One firing as recorded by the test; both label and time must match, in sequence.
struct Fired {
  std::string label;
  milliseconds at;  // virtual time since the start
  bool operator==(const Fired&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints entries such
// as "a@1000ms".
void PrintTo(const Fired& fired, std::ostream* out) { *out << fired.label << "@" << fired.at.count() << "ms"; }

struct DelayCase {
  std::string name;
  std::vector<Delay> delays;
  double span;
  std::vector<Fired> expected;
};

void PrintTo(const DelayCase& delayCase, std::ostream* out) { *out << delayCase.name; }

class DelayedWork : public ::testing::TestWithParam<DelayCase> {
 protected:
  // Schedules every delay that follows `after`, in table order.
  void scheduleAfter(const std::string& after) {
    for (const Delay& delay : GetParam().delays) {
      if (delay.after != after) continue;
      // The label is copied into the work because it is used when the work fires, both for the
      // record and to find the followers.
      queueOf(delay.queue)->asyncAfter(delay.seconds, [this, label = delay.label] {
        {
          // Firings on the global and serial queues arrive on worker threads. The inner block
          // drops the lock before followers are scheduled.
          std::lock_guard lock(mutex_);
          fired_.push_back({label, std::chrono::duration_cast<milliseconds>(device_->clock().now() - start_)});
        }
        scheduleAfter(label);
      });
    }
  }

  std::shared_ptr<Queue> queueOf(Queue::Kind kind) {
    switch (kind) {
      case Queue::Kind::main:
        return Queue::main();
      case Queue::Kind::global:
        return Queue::global();
      case Queue::Kind::serial:
        return serial_;
    }
    return nullptr;
  }

  TemporaryDevice device_;
  std::shared_ptr<Queue> serial_ = Queue::serial("test.serial");
  // Members are initialised in declaration order, so the device exists before the serial queue is
  // made on it and before its start time is read.
  device::Clock::TimePoint start_ = device_->clock().now();
  std::mutex mutex_;
  std::vector<Fired> fired_;
};

TEST_P(DelayedWork, FiresInOrderAtItsVirtualTime) {
  scheduleAfter("");
  device_->dispatch().runFor(GetParam().span);

  EXPECT_EQ(fired_, GetParam().expected);
  // The clock must end at the full span even if the last firing came earlier: in DeadlineOrder "c"
  // fires at 3 s but the clock stops at 5 s.
  EXPECT_EQ(device_->clock().now() - start_, internal::toDuration(GetParam().span));
}

constexpr auto kGlobal = Queue::Kind::global;
constexpr auto kSerial = Queue::Kind::serial;

// Ties go to the delay scheduled first. In WorkSchedulesMore, "a" fires at 1 s and sets "b" for
// 1.5 s, but "c" has been waiting for 1.5 s since the start and goes before it; "b" then sets "d"
// for 1.75 s. In FractionsAddUpExactly, 0.1 + 0.2 added as doubles would land just above 0.3 and
// miss the span, so the sum has to be made in clock durations.
INSTANTIATE_TEST_SUITE_P(
    Table, DelayedWork,
    ::testing::Values(
        DelayCase{"DeadlineOrder", {{"c", 3, ""}, {"a", 1, ""}, {"b", 2, ""}}, 5, {{"a", milliseconds(1000)}, {"b", milliseconds(2000)}, {"c", milliseconds(3000)}}},
        DelayCase{"EqualDeadlinesInOrderGiven", {{"x", 1, ""}, {"y", 1, ""}, {"z", 1, ""}}, 1, {{"x", milliseconds(1000)}, {"y", milliseconds(1000)}, {"z", milliseconds(1000)}}},
        DelayCase{"WorkSchedulesMore",
                  {{"a", 1, ""}, {"b", 0.5, "a"}, {"c", 1.5, ""}, {"d", 0.25, "b"}},
                  3,
                  {{"a", milliseconds(1000)}, {"c", milliseconds(1500)}, {"b", milliseconds(1500)}, {"d", milliseconds(1750)}}},
        DelayCase{"FractionsAddUpExactly", {{"a", 0.1, ""}, {"b", 0.2, "a"}, {"c", 0.3, ""}}, 0.3, {{"a", milliseconds(100)}, {"c", milliseconds(300)}, {"b", milliseconds(300)}}},
        DelayCase{"BeyondTheSpanStaysPending", {{"a", 1, ""}, {"late", 2.001, ""}, {"b", 1.001, "a"}}, 2, {{"a", milliseconds(1000)}}},
        DelayCase{"NoDelayRunsNow", {{"now", 0, ""}, {"negative", -1, ""}, {"later", 0.5, "now"}}, 1, {{"now", milliseconds(0)}, {"negative", milliseconds(0)}, {"later", milliseconds(500)}}},
        DelayCase{"BackgroundQueuesFireOnTime",
                  {{"global", 2, "", kGlobal}, {"serial", 1, "", kSerial}, {"main", 1.5, ""}, {"next", 1, "serial", kSerial}},
                  2,
                  {{"serial", milliseconds(1000)}, {"main", milliseconds(1500)}, {"global", milliseconds(2000)}, {"next", milliseconds(2000)}}}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

TEST(RuntimeTest, RunUntilIdleWaitsForBackgroundWorkThatPostsToMain) {
  TemporaryDevice device;
  std::shared_ptr<Queue> serial = Queue::serial("test.chain");
  std::vector<std::string> steps;  // touched on the main thread only
  bool ranOffMain = false;

  // The chain goes global, serial, main, global, main. Between hops the main queue can be empty
  // while a worker still holds the next step, and runUntilIdle must not return then.
  Queue::global()->async([&] {
    ranOffMain = !isMainThread();
    serial->async([&] {
      Queue::main()->async([&] {
        steps.push_back("main");
        Queue::global()->async([&] { Queue::main()->async([&] { steps.push_back("main again"); }); });
      });
    });
  });
  device->dispatch().runUntilIdle();

  EXPECT_TRUE(ranOffMain);
  EXPECT_EQ(steps, (std::vector<std::string>{"main", "main again"}));
}

TEST(RuntimeTest, VirtualTimeMovesOnlyWhenTold) {
  TemporaryDevice device;
  // The cast relies on a default TemporaryDevice having a virtual clock.
  auto& clock = static_cast<device::VirtualClock&>(device->clock());
  const device::Clock::TimePoint start = clock.now();
  bool fired = false;
  Queue::main()->asyncAfter(1, [&] { fired = true; });

  device->dispatch().runUntilIdle();
  EXPECT_FALSE(fired);
  EXPECT_EQ(clock.now(), start);

  EXPECT_FALSE(device->dispatch().hasWorkReady()) << "delayed work is not ready before its time";
  // Moving the clock makes the work due but does not run it; it fires in the runUntilIdle call
  // below.
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(device->dispatch().hasWorkReady());
  device->dispatch().runUntilIdle();
  EXPECT_TRUE(fired);
  EXPECT_EQ(clock.now(), start + std::chrono::seconds(1));
  EXPECT_FALSE(device->dispatch().hasWorkReady());
  Queue::main()->async([] {});
  EXPECT_TRUE(device->dispatch().hasWorkReady());
}

// A host that skips idle time: delays take no wall time, and work beyond the limit stays pending.
TEST(RuntimeTest, SettlingMovesTheClockOverDelaysWithinTheLimit) {
  TemporaryDevice device(device::Device::ClockKind::virtualFromNow);
  const device::Clock::TimePoint start = device->clock().now();
  EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - start), std::chrono::minutes(1))
      << "starts at the wall-clock time";

  std::vector<std::string> fired;
  Queue::main()->asyncAfter(1.0, [&] {
    fired.push_back("1.0");
    // Scheduled when the clock stands at 1.0 s, so it is due at 1.0 + 1.5 = 2.5 s, and its
    // main-queue step runs without moving the clock further.
    Queue::global()->asyncAfter(1.5, [&] { Queue::main()->async([&] { fired.push_back("2.5"); }); });
  });
  Queue::main()->asyncAfter(7200, [&] { fired.push_back("7200"); });

  // The limit of 3600 s takes in the deadlines at 1.0 and 2.5 s but not the one at 7200 s, so the
  // clock rests at 2.5 s.
  device->dispatch().runUntilSettled(3600);
  EXPECT_EQ(fired, (std::vector<std::string>{"1.0", "2.5"}));
  EXPECT_EQ(device->clock().now() - start, std::chrono::milliseconds(2500)) << "the clock stops at the last deadline";

  // Starting from 2.5 s, this run reaches 7202.5 s and so passes the deadline left pending.
  device->dispatch().runFor(7200);
  EXPECT_EQ(fired.back(), "7200");
}

TEST(RuntimeTest, MainQueueRunsOnlyOnTheMainThread) {
  TemporaryDevice device;
  std::exception_ptr error;
  std::thread other([&] {
    try {
      device->dispatch().runUntilIdle();
    } catch (...) {
      // An exception leaving a std::thread's function would end the process, so it is carried over
      // to the test thread, which reads it only after the join.
      error = std::current_exception();
    }
  });
  other.join();
  EXPECT_THROW(std::rethrow_exception(error), std::logic_error);
}

TEST(RuntimeTest, RealClockRunUntilIdleWaitsForDelayedWork) {
  TemporaryDevice device(device::Device::ClockKind::real);
  std::vector<std::string> steps;  // touched on the main thread only
  Queue::main()->asyncAfter(0.03, [&] { steps.push_back("dismissed"); });
  Queue::global()->asyncAfter(0.01, [&] { Queue::main()->async([&] { steps.push_back("loaded"); }); });

  device->dispatch().runUntilIdle();
  // The two delays, 10 ms and 30 ms, are real time here, so only the fact that both ran is
  // checked, not their order.
  std::sort(steps.begin(), steps.end());  // wall time on a busy machine may reorder them
  EXPECT_EQ(steps, (std::vector<std::string>{"dismissed", "loaded"}));

  Queue::main()->async([&] { steps.push_back("ready"); });
  device->dispatch().runFor(0.001);
  EXPECT_EQ(steps.back(), "ready");
}

// Signals once; waiters block until then.
class Latch {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a waiter cannot check the flag and then miss the signal. It is never
    // cleared, so a wait() that comes after open() returns at once.
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST(RuntimeTest, ClosingTheDeviceDropsPendingWork) {
  TemporaryDevice device;
  std::shared_ptr<Queue> serial = Queue::serial("test.pending");
  std::shared_ptr<Queue> main = Queue::main();
  std::shared_ptr<Queue> global = Queue::global();
  // Shared by every copy of `count`, so a copy held in a queue never refers to a dead local.
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto count = [ran] { ++*ran; };
  Latch serialWaiting;
  Latch globalWaiting;

  main->async(count);
  main->asyncAfter(1, count);
  serial->asyncAfter(1, count);
  // Work on both background queues waits for the main queue, which will not run again.
  serial->async([&] {
    serialWaiting.open();
    main->sync(count);
  });
  // Sits behind the item blocked in main->sync(), so it is still pending when the device closes.
  serial->async(count);
  global->async([&] {
    globalWaiting.open();
    main->sync(count);
    // Still the current device while its work winds down.
    Queue::main()->async(count);
  });
  // Both background items have started once these waits return, so close() has to deal with
  // running work as well as queued work. Each latch opens just before main->sync(), so closing may
  // come before that call or during its wait; the count must stay 0 either way.
  serialWaiting.wait();
  globalWaiting.wait();
  device.close();

  // The queues outlive the device through these pointers. Calls on them must return without
  // running the work, and sync() must not block.
  serial->async(count);
  serial->sync(count);
  main->async(count);
  main->sync(count);
  global->sync(count);
  EXPECT_EQ(*ran, 0);
}

}  // namespace
}  // namespace dispatch
