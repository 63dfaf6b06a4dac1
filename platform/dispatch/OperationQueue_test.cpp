/*
 * Checks the order and the concurrency limit of operation queues on a temporary device. Each test
 * adds 200 operations that report to one log and runs the runtime until idle; only then is the log
 * read without its mutex.
 */
#include "platform/dispatch/OperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"

namespace dispatch {
namespace {

// Records the order operations ran in and how many ran at once.
struct Log {
  std::mutex mutex;
  std::vector<int> order;
  int running = 0;
  int mostAtOnce = 0;

  Work operation(int number) {
    return [this, number] {
      {
        std::lock_guard lock(mutex);
        mostAtOnce = std::max(mostAtOnce, ++running);
      }
      // Giving way while still counted as running, with the mutex free, lets other operations
      // overlap, which `mostAtOnce` would show.
      std::this_thread::yield();
      std::lock_guard lock(mutex);
      --running;
      order.push_back(number);
    };
  }
};

TEST(OperationQueueTest, AWidthOfOneRunsOperationsOneAfterAnotherInTheOrderAdded) {
  device::testing::TemporaryDevice device;
  Log log;
  OperationQueue queue(1);
  std::vector<int> expected;
  for (int i = 0; i < 200; ++i) {
    queue.addOperation(log.operation(i));
    expected.push_back(i);
  }
  device->dispatch().runUntilIdle();
  EXPECT_EQ(log.order, expected);
  EXPECT_EQ(log.mostAtOnce, 1);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, AWiderQueueRunsNoMoreThanItsWidthAtOnce) {
  device::testing::TemporaryDevice device;
  Log log;
  OperationQueue queue(3);
  for (int i = 0; i < 200; ++i) queue.addOperation(log.operation(i));
  device->dispatch().runUntilIdle();
  EXPECT_EQ(log.order.size(), 200u);
  // An upper bound only, since how many overlap depends on thread scheduling.
  EXPECT_LE(log.mostAtOnce, 3);
  // A width below one is raised to one.
  EXPECT_EQ(OperationQueue(0).maxConcurrentOperationCount(), 1);
}

}  // namespace
}  // namespace dispatch
