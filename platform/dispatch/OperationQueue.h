#pragma once

#include <cstddef>
#include <memory>

#include "platform/dispatch/Queue.h"

namespace dispatch {

// Runs operations on the device's threads, at most `maxConcurrentOperationCount` at a time,
// starting them in the order they were added; with a width of one they run one after another in
// that order. Operations waiting or running count as work for Runtime::runUntilIdle. Operations
// still waiting when the queue object goes run all the same. Any thread.
class OperationQueue {
 public:
  // On the current device.
  explicit OperationQueue(int maxConcurrentOperationCount = 1);
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;
  ~OperationQueue();

  void addOperation(Work operation);
  // Operations waiting or running.
  std::size_t operationCount() const;
  int maxConcurrentOperationCount() const;

 private:
  struct State;
  const std::shared_ptr<State> state_;
};

}  // namespace dispatch
