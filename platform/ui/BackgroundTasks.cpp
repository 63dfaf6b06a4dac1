/*
 * Keeps the expiration handlers of running tasks in a map under a mutex, and has the main queue
 * expire what is still there after the allowance. The delayed block holds the state weakly, so it
 * does nothing once the BackgroundTasks object is gone.
 */
#include "platform/ui/BackgroundTasks.h"

#include <utility>

#include "platform/dispatch/Queue.h"

namespace ui {

BackgroundTasks::BackgroundTasks() : state_(std::make_shared<State>()) {}

BackgroundTaskIdentifier BackgroundTasks::begin(std::function<void()> expirationHandler) {
  BackgroundTaskIdentifier task;
  {
    std::lock_guard lock(state_->mutex);
    // Incremented before use, so the first task is 1 and 0 stays free for UIBackgroundTaskInvalid.
    task = ++state_->last;
    state_->running[task] = std::move(expirationHandler);
  }
  // A deadline rather than work: a run on the real clock does not wait it out.
  dispatch::Queue::main()->asyncAfter(
      kAllowanceSeconds,
      [weak = std::weak_ptr<State>(state_), task] {
        if (std::shared_ptr<State> state = weak.lock()) expire(state, task);
      },
      dispatch::Queue::Waiting::notWaitedFor);
  return task;
}

void BackgroundTasks::expire(const std::shared_ptr<State>& state, BackgroundTaskIdentifier task) {
  std::function<void()> handler;
  {
    std::lock_guard lock(state->mutex);
    auto found = state->running.find(task);
    // The task was ended or forgotten in time, so its handler must not run.
    if (found == state->running.end()) return;
    // Copied and called after the lock is released: a handler usually calls end(), which takes the
    // same mutex and would deadlock. The task still counts as running meanwhile.
    handler = found->second;
  }
  if (handler) handler();
  std::lock_guard lock(state->mutex);
  // Erasing by key does nothing if the handler has already ended the task.
  state->running.erase(task);
}

void BackgroundTasks::end(BackgroundTaskIdentifier task) {
  std::lock_guard lock(state_->mutex);
  state_->running.erase(task);
}

std::size_t BackgroundTasks::count() const {
  std::lock_guard lock(state_->mutex);
  return state_->running.size();
}

void BackgroundTasks::forgetAll() {
  std::lock_guard lock(state_->mutex);
  state_->running.clear();
}

}  // namespace ui
