#include "platform/dispatch/OperationQueue.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace dispatch {

struct OperationQueue::State : std::enable_shared_from_this<State> {
  State(std::shared_ptr<Queue> global, int width) : global(std::move(global)), width(width) {}

  // Starts waiting operations while fewer than `width` run; requires mutex. An operation starts
  // the next one before it counts as finished, so the device never looks idle in between.
  void startReadyLocked() {
    while (running < width && !waiting.empty()) {
      Work operation = std::move(waiting.front());
      waiting.pop_front();
      ++running;
      global->async([self = shared_from_this(), operation = std::move(operation)]() mutable {
        // Counted as finished even when it throws: the global queue logs what it threw.
        struct Finish {
          State& state;
          Work& operation;
          ~Finish() {
            operation = nullptr;
            std::lock_guard lock(state.mutex);
            --state.running;
            state.startReadyLocked();
          }
        } finish{*self, operation};
        operation();
      });
    }
  }

  const std::shared_ptr<Queue> global;
  const int width;
  mutable std::mutex mutex;
  std::deque<Work> waiting;  // guarded by mutex
  int running = 0;           // guarded by mutex
};

OperationQueue::OperationQueue(int maxConcurrentOperationCount)
    : state_(std::make_shared<State>(Queue::global(), std::max(1, maxConcurrentOperationCount))) {}

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(Work operation) {
  std::lock_guard lock(state_->mutex);
  state_->waiting.push_back(std::move(operation));
  state_->startReadyLocked();
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting.size() + static_cast<std::size_t>(state_->running);
}

int OperationQueue::maxConcurrentOperationCount() const { return state_->width; }

}  // namespace dispatch
