/*
 * Keeps one dispatch timer per name in a map guarded by a mutex. Scheduling creates the timer or
 * re-arms the present one, and gives it a new number that its handler remembers. A one-shot
 * handler runs its action first and then removes the entry only if that number is still current.
 * Sources are cancelled after the lock is released.
 */
#include "OLCommon/OLTimerManager.h"

#include <cmath>

#include "OLCommon/LibraryContext.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/TimerSource.h"

namespace olcommon {
namespace {

constexpr double kLeewaySeconds = 0.01;

}  // namespace

OLTimerManager::~OLTimerManager() {
  for (auto& [name, timer] : timerContainer_) timer.source->cancel();
}

OLTimerManager& OLTimerManager::sharedInstance() { return LibraryContext::current().timerManager(); }

bool OLTimerManager::scheduledDispatchTimerWithName(const std::string& name, double interval,
                                                    std::shared_ptr<dispatch::Queue> queue, bool repeats,
                                                    std::function<void()> action) {
  if (name.empty() || !action || !std::isfinite(interval) || interval <= 0) return false;
  if (!queue) queue = dispatch::Queue::global();
  std::lock_guard lock(mutex_);
  // Creates an entry without a source for a new name, which the next test tells apart from a
  // running timer.
  Timer& timer = timerContainer_[name];
  if (!timer.source) {
    timer.source = dispatch::TimerSource::make(std::move(queue));
    timer.source->resume();
  }
  timer.schedule = ++lastSchedule_;
  timer.source->setTimer(interval, interval, kLeewaySeconds);
  // The manager is held weakly: it owns the source, which owns this handler, so a strong pointer
  // would keep all three alive. The action runs without the mutex and may schedule or cancel
  // timers itself.
  timer.source->setEventHandler(
      [weakManager = weak_from_this(), name, repeats, schedule = timer.schedule, action = std::move(action)] {
        action();
        if (repeats) return;
        if (std::shared_ptr<OLTimerManager> manager = weakManager.lock()) manager->finishOneShot(name, schedule);
      });
  return true;
}

void OLTimerManager::cancelTimerWithName(const std::string& name) {
  std::shared_ptr<dispatch::TimerSource> source;
  {
    std::lock_guard lock(mutex_);
    auto found = timerContainer_.find(name);
    if (found == timerContainer_.end()) return;
    source = std::move(found->second.source);
    timerContainer_.erase(found);
  }
  source->cancel();
}

bool OLTimerManager::existTimer(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return timerContainer_.contains(name);
}

void OLTimerManager::finishOneShot(const std::string& name, std::uint64_t schedule) {
  std::shared_ptr<dispatch::TimerSource> source;
  {
    std::lock_guard lock(mutex_);
    auto found = timerContainer_.find(name);
    // If scheduling 1 fires and its action schedules the name again as 2, the call for 1 finds 2
    // here and leaves the new timer running.
    if (found == timerContainer_.end() || found->second.schedule != schedule) return;
    source = std::move(found->second.source);
    timerContainer_.erase(found);
  }
  source->cancel();
}

}  // namespace olcommon
