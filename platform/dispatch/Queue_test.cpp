/*
 * Checks the queues against a temporary device: order, exclusion, concurrency, which queue counts
 * as current, inline and cross-thread sync(), and what happens when work throws. The test thread
 * creates the device and so acts as its main thread; main-queue work moves on only while the test
 * drives the dispatcher. Most results are written through references to locals, so a test lets the
 * work finish before it reads them.
 */
#include "platform/dispatch/Queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Log.h"

namespace dispatch {
namespace {

class QueueTest : public ::testing::Test {
 protected:
  void runUntilIdle() { device_->dispatch().runUntilIdle(); }

  device::testing::TemporaryDevice device_;
  std::shared_ptr<Queue> main_ = Queue::main();
  std::shared_ptr<Queue> global_ = Queue::global();
  std::shared_ptr<Queue> serial_ = Queue::serial("test.serial");
  std::shared_ptr<Queue> otherSerial_ = Queue::serial("test.other");
};

TEST_F(QueueTest, SerialQueueRunsOneItemAtATimeInOrder) {
  constexpr int kItems = 2000;
  std::vector<int> order;  // unguarded: the queue must never run two items at once
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < kItems; ++i) {
    serial_->async([&, i] {
      // The increment yields the new count, so any value but 1 means another item is still between
      // the increment and the decrement.
      if (++running != 1) overlapped = true;
      order.push_back(i);
      --running;
    });
  }
  runUntilIdle();

  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(order[i], i);
}

struct Currentness {
  bool main = false, global = false, serial = false, otherSerial = false, mainThread = false;
  const Queue* current = nullptr;
  // Compares all the flags and the pointer, so an expected value that names only some fields also
  // demands that the others are false.
  bool operator==(const Currentness&) const = default;
};

TEST_F(QueueTest, EachQueueKnowsWhenItIsCurrent) {
  auto observe = [this] {
    return Currentness{main_->isCurrent(), global_->isCurrent(), serial_->isCurrent(), otherSerial_->isCurrent(),
                       isMainThread(), Queue::current().get()};
  };
  Currentness onMain, inMainWork, inGlobal, inSerial, inSerialSyncFromMain;
  // Starts as a non-null pointer, so the final nullptr check can pass only if the other thread
  // really stored its answer.
  const Queue* onAnotherThread = main_.get();
  std::thread([&] { onAnotherThread = Queue::current().get(); }).join();
  onMain = observe();
  main_->async([&] { inMainWork = observe(); });
  global_->async([&] { inGlobal = observe(); });
  serial_->async([&] { inSerial = observe(); });
  // Waits for the serial item queued above, then runs on the main thread. That is why both the
  // main and the serial flags are expected to be true.
  serial_->sync([&] { inSerialSyncFromMain = observe(); });
  runUntilIdle();

  EXPECT_EQ(onMain, (Currentness{.main = true, .mainThread = true, .current = main_.get()}));
  EXPECT_EQ(inMainWork, (Currentness{.main = true, .mainThread = true, .current = main_.get()}));
  EXPECT_EQ(inGlobal, (Currentness{.global = true, .current = global_.get()}));
  EXPECT_EQ(inSerial, (Currentness{.serial = true, .current = serial_.get()}));
  // sync() runs the work on the calling thread, as the serial queue's item.
  EXPECT_EQ(inSerialSyncFromMain,
            (Currentness{.main = true, .serial = true, .mainThread = true, .current = serial_.get()}));
  EXPECT_EQ(onAnotherThread, nullptr);
}

TEST_F(QueueTest, SyncWaitsForEarlierWorkAndKeepsOrder) {
  std::vector<std::string> order;  // guarded by the serial queue
  for (const char* step : {"first", "second", "third"}) serial_->async([&order, step] { order.push_back(step); });
  // Returns only after the three earlier items and its own work have run, so "after" is not even
  // queued until then.
  serial_->sync([&] { order.push_back("sync"); });
  serial_->async([&] { order.push_back("after"); });
  runUntilIdle();

  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "sync", "after"}));
}

TEST_F(QueueTest, SyncOntoTheCurrentQueueRunsInline) {
  bool mainFromMain = false;
  main_->sync([&] { mainFromMain = true; });
  EXPECT_TRUE(mainFromMain);

  std::vector<std::string> steps;  // guarded by the serial queue
  serial_->async([&] {
    serial_->sync([&] { steps.push_back("own queue"); });
    // Nothing else uses this queue, so the worker takes it over and runs the work inline, inside
    // the first serial queue's item. Three pieces of work are then nested on one thread.
    otherSerial_->sync([&] {
      // Still the serial queue's item on this thread: no deadlock going back to it.
      serial_->sync([&] { steps.push_back("back through another queue"); });
    });
    steps.push_back("done");
  });
  runUntilIdle();

  EXPECT_EQ(steps, (std::vector<std::string>{"own queue", "back through another queue", "done"}));
}

TEST_F(QueueTest, SyncOntoMainFromBackgroundRunsOnTheMainThread) {
  bool ranOnMain = false;
  bool returnedAfterwards = false;
  global_->async([&] {
    main_->sync([&] { ranOnMain = isMainThread(); });
    // Copies the flag after sync() returns. Had sync() come back before the main thread ran the
    // work, this would store false.
    returnedAfterwards = ranOnMain;
  });
  runUntilIdle();

  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(returnedAfterwards);
}

TEST_F(QueueTest, GlobalQueueRunsWorkConcurrently) {
  // Each item waits for the others to start: only concurrent work can finish.
  constexpr int kItems = 8;
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  std::atomic<int> finished{0};
  for (int i = 0; i < kItems; ++i) {
    global_->async([&] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      // Waiting releases the mutex, which lets the other items enter and count themselves. With
      // fewer than 8 items in progress together the count would never reach 8 and the test would
      // hang.
      changed.wait(lock, [&] { return started == kItems; });
      ++finished;
    });
  }
  runUntilIdle();

  EXPECT_EQ(finished, kItems);
}

// Puts each way of handing over work through the same three steps: a std::exception, a thrown int,
// and an ordinary item that must still run. The label is that of the queue the work ends up on, so
// work given to the operation queue is expected under "global".
TEST_F(QueueTest, AnExceptionFromWorkIsLoggedWithTheQueueAndTheQueueGoesOn) {
  std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
  // Log lines can come from worker threads as well as the main thread, hence the mutex around the
  // vector.
  foundation::setLogSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(line);
  });
  OperationQueue operations(1);
  const struct {
    const char* name;
    std::function<void(Work)> give;
    std::string label;
  } cases[] = {
      {"main", [&](Work work) { main_->async(std::move(work)); }, "main"},
      {"global", [&](Work work) { global_->async(std::move(work)); }, "global"},
      {"serial", [&](Work work) { serial_->async(std::move(work)); }, "test.serial"},
      {"delayed", [&](Work work) { serial_->asyncAfter(1, std::move(work)); }, "test.serial"},
      {"sync from the main thread", [&](Work work) { serial_->sync(std::move(work)); }, "test.serial"},
      {"sync onto global", [&](Work work) { global_->sync(std::move(work)); }, "global"},
      {"sync onto main from another thread",
       [&](Work work) { global_->async([&, work] { main_->sync(work); }); }, "main"},
      {"an operation", [&](Work work) { operations.addOperation(std::move(work)); }, "global"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> ranAfter = false;
    c.give([] { throw std::runtime_error("boom"); });
    c.give([] { throw 42; });
    c.give([&] { ranAfter = true; });
    // Two virtual seconds take the clock past the one-second delay of the "delayed" case; the
    // other cases just need the run to finish their work.
    device_->dispatch().runFor(2);
    EXPECT_TRUE(ranAfter);
    std::lock_guard lock(mutex);
    const std::string prefix = "uncaught exception in work on queue \"" + c.label + "\": ";
    // The exchange empties the log for the next case. Order is left open because two throwing
    // items on the global queue may run at the same time.
    EXPECT_THAT(std::exchange(lines, {}),
                ::testing::UnorderedElementsAre(prefix + "boom; the queue goes on",
                                                prefix + "not a std::exception; the queue goes on"));
  }
  // The sink refers to the local mutex and vector, so it has to be removed before they are
  // destroyed.
  foundation::setLogSink(nullptr);
}

}  // namespace
}  // namespace dispatch
