#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace dispatch {
class Queue;
class TimerSource;
}  // namespace dispatch

namespace olcommon {

// Timers under names: start, restart, test and cancel a periodic or one-shot action by name. They
// run on the device clock, so a test fires them at exact virtual instants. Any thread; actions run
// on the timer's queue.
//
//   manager.scheduledDispatchTimerWithName("KOLRealTimerForBegonia", 30, nullptr, true, [] { commit(); });
class OLTimerManager : public std::enable_shared_from_this<OLTimerManager> {
 public:
  OLTimerManager() = default;
  // Cancels every timer.
  ~OLTimerManager();
  OLTimerManager(const OLTimerManager&) = delete;
  OLTimerManager& operator=(const OLTimerManager&) = delete;

  static OLTimerManager& sharedInstance();

  // Fires `action` after `interval` seconds, then every interval, or once when `repeats` is false
  // (the timer is then forgotten, unless its name was scheduled again meanwhile). A name already
  // running keeps its timer and queue and takes the new interval and action. Refuses (false) an
  // empty name, no action, or an interval that is not a positive finite number. A null queue
  // means the global queue.
  bool scheduledDispatchTimerWithName(const std::string& name, double interval, std::shared_ptr<dispatch::Queue> queue,
                                      bool repeats, std::function<void()> action);
  void cancelTimerWithName(const std::string& name);
  bool existTimer(const std::string& name) const;

 private:
  struct Timer {
    std::shared_ptr<dispatch::TimerSource> source;
    std::uint64_t schedule = 0;  // which scheduling the handler belongs to
  };

  // Cancels the timer of `name` when it still carries that scheduling.
  void finishOneShot(const std::string& name, std::uint64_t schedule);

  mutable std::mutex mutex_;
  std::map<std::string, Timer> timerContainer_;  // guarded by mutex_
  std::uint64_t lastSchedule_ = 0;               // guarded by mutex_
};

}  // namespace olcommon
