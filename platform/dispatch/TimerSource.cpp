/*
 * Builds a repeating, suspendable timer from single delayed calls on a queue. Each firing first
 * arms the next one, then either runs the handler or, while suspended, notes that it was missed.
 * The mutex guards the schedule and is released before the handler runs.
 */
#include "platform/dispatch/TimerSource.h"

#include <chrono>

#include "platform/dispatch/internal/Core.h"

namespace dispatch {

std::shared_ptr<TimerSource> TimerSource::make(std::shared_ptr<Queue> queue) {
  return std::shared_ptr<TimerSource>(new TimerSource(std::move(queue)));
}

void TimerSource::setTimer(double start, double interval, double leeway) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  ++generation_;
  missed_ = false;
  deadline_ = queue_->clock().now() + internal::toDuration(start);
  interval_ = internal::toDuration(interval);
  leeway_ = leeway;
  armLocked();
}

void TimerSource::armLocked() {
  const std::chrono::duration<double> delay = deadline_ - queue_->clock().now();
  queue_->asyncAfter(
      delay.count(), [self = shared_from_this(), generation = generation_] { self->fire(generation); },
      Queue::Waiting::notWaitedFor);
}

void TimerSource::fire(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || generation != generation_) return;
    if (interval_ > device::Clock::Duration::zero()) {
      // Counts from the planned deadline, not from now, so lateness does not build up: a 30 s
      // timer handled at 30.2 s is next due at 60 s.
      deadline_ += interval_;
      armLocked();
    }
    if (suspensions_ > 0) {
      missed_ = true;
      return;
    }
  }
  runHandler(generation);
}

void TimerSource::runHandler(std::uint64_t generation) {
  Work handler;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || generation != generation_ || !handler_) return;
    // Calling a copy with the mutex released lets the handler call cancel() or setTimer() on its
    // own timer.
    handler = handler_;
  }
  handler();
}

void TimerSource::setEventHandler(Work handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void TimerSource::resume() {
  std::lock_guard lock(mutex_);
  // An extra resume() leaves the count at 0. After one suspend() on a new timer the count is 2, so
  // two resumes are needed.
  if (suspensions_ == 0 || --suspensions_ > 0 || !missed_) return;
  missed_ = false;
  queue_->async([self = shared_from_this(), generation = generation_] { self->runHandler(generation); });
}

void TimerSource::suspend() {
  std::lock_guard lock(mutex_);
  ++suspensions_;
}

void TimerSource::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
}

bool TimerSource::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

double TimerSource::leeway() const {
  std::lock_guard lock(mutex_);
  return leeway_;
}

}  // namespace dispatch
