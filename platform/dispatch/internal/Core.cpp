/*
 * Runs the queues' work on three kinds of thread: the main thread drains main items inside the run
 * functions, workers take jobs, and on the real clock a timer thread hands due work to its queue.
 * On a virtual clock there is no timer thread; the main loop fires delayed work itself and moves
 * the time. Functions ending in Locked need the caller to hold the mutex, and those given the lock
 * release it while work runs or while they wait. The threads hold shared ownership of the Core, so
 * shutdown() is needed to end them.
 */
#include "platform/dispatch/internal/Core.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/device/VirtualClock.h"
#include "platform/foundation/Log.h"

namespace dispatch::internal {
namespace {

// Workers are added while work waits and none is idle, so that work blocked in sync() never
// starves the work it waits for; this bounds them.
constexpr std::size_t kMaxWorkers = 64;

// Head of the calling thread's chain of nested scopes, linked outward through outer_.
thread_local const CurrentQueueScope* currentScope = nullptr;

}  // namespace

device::Clock::Duration toDuration(double seconds) {
  constexpr double kCentury = 100.0 * 365 * 24 * 60 * 60;
  // Written as a negation so that not-a-number, which fails every comparison, also gives zero.
  if (!(seconds > 0)) return device::Clock::Duration::zero();
  // A century is about 3.15e18 ns, which fits a signed 64-bit count (about 9.22e18); larger values
  // could overflow llround. For example, 1.5 s becomes 1500000000.
  if (seconds > kCentury) seconds = kCentury;
  return device::Clock::Duration(std::llround(seconds * 1e9));
}

void runWorkItem(const Queue& queue, const Work& work) {
  CurrentQueueScope scope(&queue);
  auto logUncaught = [&](std::string_view what) {
    foundation::logLine("uncaught exception in work on queue \"" + queue.label() + "\": " + std::string(what) +
                        "; the queue goes on");
  };
  try {
    work();
  } catch (const std::exception& error) {
    logUncaught(error.what());
  } catch (...) {
    logUncaught("not a std::exception");
  }
}

CurrentQueueScope::CurrentQueueScope(const Queue* queue) : queue_(queue), outer_(currentScope) {
  currentScope = this;
}

CurrentQueueScope::~CurrentQueueScope() { currentScope = outer_; }

bool CurrentQueueScope::isCurrent(const Queue* queue) {
  // Looks through the outer scopes too: when work of queue A runs work of queue B on the same
  // thread, both count as current.
  for (const CurrentQueueScope* scope = currentScope; scope != nullptr; scope = scope->outer_) {
    if (scope->queue_ == queue) return true;
  }
  return false;
}

const Queue* CurrentQueueScope::innermost() { return currentScope ? currentScope->queue_ : nullptr; }

Core::Core(device::Clock& clock) : clock_(clock), mainThread_(std::this_thread::get_id()) {}

Core::~Core() = default;

// `sync`, when given, must stay alive until its `done` is set, because runOneMainItem writes
// through the pointer.
void Core::enqueueMainLocked(const Queue& queue, Work work, MainSync* sync) {
  mainItems_.push_back({&queue, std::move(work), sync});
  mainChanged_.notify_all();
}

void Core::submitLocked(Work job) {
  jobs_.push_back(std::move(job));
  // A notified worker stays counted as idle until it wakes, so the job count is compared with the
  // idle count. With one idle worker and two jobs waiting, 2 > 1 starts another. A new worker
  // needs no notification, as it checks jobs_ before it sleeps.
  if (jobs_.size() > idleWorkers_ && workers_.size() < kMaxWorkers) {
    workers_.emplace_back([self = shared_from_this()] { self->workerLoop(); });
  } else {
    workChanged_.notify_one();
  }
}

void Core::backgroundFinished() {
  std::lock_guard lock(mutex_);
  // Only the drop to zero matters to runUntilIdleLocked, which waits while the count is positive.
  if (--background_ == 0) mainChanged_.notify_all();
}

void Core::scheduleLocked(device::Clock::TimePoint deadline, std::shared_ptr<Queue> target, Work work,
                          bool waitedFor) {
  delayed_.emplace(deadline, Delayed{std::move(target), std::move(work), waitedFor});
  if (waitedFor) ++waitedForDelayed_;
  if (clock_.isVirtual()) return;
  if (!timerThread_.joinable()) timerThread_ = std::thread([self = shared_from_this()] { self->timerLoop(); });
  // The new deadline may be earlier than the one the timer thread sleeps towards, so it must wake
  // and look again.
  timerChanged_.notify_one();
}

void Core::requireMainThread() const {
  if (!isMainThread()) throw std::logic_error("the main queue runs on the device's main thread only");
}

void Core::runOneMainItem(std::unique_lock<std::mutex>& lock) {
  MainItem item = std::move(mainItems_.front());
  mainItems_.pop_front();
  if (item.sync != nullptr) item.sync->started = true;
  lock.unlock();
  // Takes the lock back on every way out, as callers go on using the shared state. The work is
  // destroyed before that, since its captures may use the queues, and `done` is set only once the
  // work is gone. After the lock is next released the waiter may have left, so `sync` must not be
  // touched again.
  struct Finish {
    Core& core;
    std::unique_lock<std::mutex>& lock;
    MainItem& item;
    ~Finish() {
      item.work = nullptr;
      lock.lock();
      if (item.sync != nullptr) {
        item.sync->done = true;
        core.syncChanged_.notify_all();
      }
    }
  } finish{*this, lock, item};
  runWorkItem(*item.queue, item.work);
}

bool Core::fireDueLocked() {
  auto it = delayed_.begin();
  if (it == delayed_.end() || it->first > clock_.now()) return false;
  // Moved out and erased before the hand-over, so the entry cannot fire twice.
  Delayed delayed = std::move(it->second);
  delayed_.erase(it);
  if (delayed.waitedFor) --waitedForDelayed_;
  // Not stopping (callers check), so the queue takes the work.
  delayed.target->enqueueLocked(delayed.work);
  return true;
}

void Core::runUntilIdle() {
  requireMainThread();
  std::unique_lock lock(mutex_);
  runUntilIdleLocked(lock);
}

// The order of the cases matters: main items come first, then background work is waited for, and
// only then is time considered. Each wait releases the lock, and the loop tests everything again
// after it, so a spurious wakeup does no harm.
void Core::runUntilIdleLocked(std::unique_lock<std::mutex>& lock) {
  while (!stopping_) {
    if (!mainItems_.empty()) {
      runOneMainItem(lock);
    } else if (background_ > 0) {
      mainChanged_.wait(lock);
    } else if (clock_.isVirtual()) {
      // One entry at a time, so that its work and whatever that queues finish before the next
      // entry fires, even at an equal deadline.
      if (!fireDueLocked()) return;
    } else if (waitedForDelayed_ > 0) {
      mainChanged_.wait(lock);
    } else {
      return;
    }
  }
}

void Core::runFor(device::Clock::Duration span) {
  requireMainThread();
  if (clock_.isVirtual()) {
    runForVirtual(span);
  } else {
    runForReal(span);
  }
}

void Core::settleVirtualLocked(std::unique_lock<std::mutex>& lock, device::Clock::TimePoint end) {
  auto& clock = static_cast<device::VirtualClock&>(clock_);
  runUntilIdleLocked(lock);
  // The map is read afresh each round, so work scheduled by fired work also runs if due by `end`.
  // With deadlines at 1 s and 2 s and an end of 2.5 s, the clock stops at 1, then at 2, and stays
  // there.
  while (!stopping_ && !delayed_.empty() && delayed_.begin()->first <= end) {
    // An overdue deadline must not turn the clock back.
    if (delayed_.begin()->first > clock.now()) clock.set(delayed_.begin()->first);
    runUntilIdleLocked(lock);
  }
}

void Core::runForVirtual(device::Clock::Duration span) {
  auto& clock = static_cast<device::VirtualClock&>(clock_);
  const device::Clock::TimePoint end = clock.now() + span;
  std::unique_lock lock(mutex_);
  settleVirtualLocked(lock, end);
  // Covers the rest of the span after the last deadline, such as from 2 s to 2.5 s.
  if (clock.now() < end) clock.set(end);
  runUntilIdleLocked(lock);
}

// Unlike runFor, leaves a virtual clock at the last deadline it moved to. On the real clock `span`
// has no effect.
void Core::runUntilSettled(device::Clock::Duration span) {
  requireMainThread();
  std::unique_lock lock(mutex_);
  if (clock_.isVirtual()) {
    settleVirtualLocked(lock, clock_.now() + span);
  } else {
    runUntilIdleLocked(lock);
  }
}

bool Core::hasWorkReady() {
  std::lock_guard lock(mutex_);
  return !mainItems_.empty() || background_ > 0 || (!delayed_.empty() && delayed_.begin()->first <= clock_.now());
}

void Core::runForReal(device::Clock::Duration span) {
  const device::Clock::TimePoint end = clock_.now() + span;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Checked before the time, so items already queued run even when the span is over, and a
    // steady supply of them can carry the call past `end`.
    if (!mainItems_.empty()) {
      runOneMainItem(lock);
      continue;
    }
    const device::Clock::TimePoint now = clock_.now();
    if (now >= end) return;
    mainChanged_.wait_for(lock, end - now);
  }
}

void Core::workerLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idleWorkers_;
    workChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idleWorkers_;
    // Tested before taking a job, so no job starts once shutdown has begun.
    if (stopping_) return;
    Work job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Destroys the captures while the lock is free, as they may use the queues.
    job = nullptr;
    lock.lock();
  }
}

void Core::timerLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (delayed_.empty()) {
      timerChanged_.wait(lock);
      continue;
    }
    const device::Clock::TimePoint deadline = delayed_.begin()->first;
    const device::Clock::TimePoint now = clock_.now();
    if (deadline > now) {
      // May end early when work is scheduled; the loop then reads the earliest deadline again.
      timerChanged_.wait_for(lock, deadline - now);
      continue;
    }
    fireDueLocked();
    // The main loop may be waiting for this work, or for the last delayed work to go.
    mainChanged_.notify_all();
  }
}

void Core::shutdown() {
  std::deque<MainItem> mainItems;
  std::deque<Work> jobs;
  std::multimap<device::Clock::TimePoint, Delayed> delayed;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Swapping leaves the members empty, so a second call finds nothing to drop or join.
    mainItems.swap(mainItems_);
    jobs.swap(jobs_);
    delayed.swap(delayed_);
    waitedForDelayed_ = 0;
    threads.swap(workers_);
    if (timerThread_.joinable()) threads.push_back(std::move(timerThread_));
  }
  mainChanged_.notify_all();
  workChanged_.notify_all();
  timerChanged_.notify_all();
  syncChanged_.notify_all();
  // The dropped work is destroyed here, outside the lock, in case its captures use the queues.
  mainItems.clear();
  jobs.clear();
  delayed.clear();
  for (std::thread& thread : threads) {
    // The last owner of the device may be work on one of these threads.
    if (thread.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself. Its loop ends once it sees stopping_, and the shared pointer
      // it captured keeps the Core alive until then.
      thread.detach();
    } else {
      thread.join();
    }
  }
}

}  // namespace dispatch::internal
