#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/device/Clock.h"
#include "platform/dispatch/Queue.h"

namespace dispatch {

// A timer source on a queue: once resumed, its handler runs on the queue first `start` seconds
// after setTimer, then every `interval` seconds, on the device clock (runFor fires it at exact
// virtual instants; the leeway only says how late a firing may come). Any thread.
//
//   auto timer = dispatch::TimerSource::make(queue);
//   timer->setEventHandler([] { report(); });
//   timer->setTimer(30, 30, 0.01);
//   timer->resume();
//
// Made suspended, as the platform makes sources; suspend and resume nest. Firings due while it is
// suspended come as one handler call when it is resumed. After cancel() no handler call starts,
// even when cancel() is called from the handler itself. A resumed timer keeps itself alive until
// it is cancelled or its device is gone.
class TimerSource : public std::enable_shared_from_this<TimerSource> {
 public:
  static std::shared_ptr<TimerSource> make(std::shared_ptr<Queue> queue);
  TimerSource(const TimerSource&) = delete;
  TimerSource& operator=(const TimerSource&) = delete;

  // Replaces any earlier schedule. An interval of 0 or less fires once.
  void setTimer(double start, double interval, double leeway);
  void setEventHandler(Work handler);
  void resume();
  void suspend();
  void cancel();
  bool isCancelled() const;
  double leeway() const;

 private:
  explicit TimerSource(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  void armLocked();  // schedules the firing at deadline_; requires mutex_
  void fire(std::uint64_t generation);
  void runHandler(std::uint64_t generation);

  const std::shared_ptr<Queue> queue_;
  mutable std::mutex mutex_;
  Work handler_;                             // guarded by mutex_
  device::Clock::TimePoint deadline_;        // guarded by mutex_
  device::Clock::Duration interval_{};       // guarded by mutex_
  double leeway_ = 0;                        // guarded by mutex_
  int suspensions_ = 1;                      // guarded by mutex_
  bool missed_ = false;                      // a firing came while suspended; guarded by mutex_
  bool cancelled_ = false;                   // guarded by mutex_
  std::uint64_t generation_ = 0;             // firings of older schedules are dropped; guarded by mutex_
};

}  // namespace dispatch
