#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device/Clock.h"
#include "platform/dispatch/Queue.h"

namespace dispatch::internal {

// `seconds` as a span of device time: negative or not-a-number is none, and no span exceeds a
// century.
device::Clock::Duration toDuration(double seconds);

// The state shared by one device's queues: the main queue's items, the worker pool, delayed work
// and the count of work queued or running off the main thread. One lock guards all of it; no
// work ever runs under it.
class Core : public std::enable_shared_from_this<Core> {
 public:
  explicit Core(device::Clock& clock);
  ~Core();

  // A sync() caller waiting for main-queue work it handed over.
  struct MainSync {
    bool started = false;
    bool done = false;
  };
  struct MainItem {
    const Queue* queue;
    Work work;
    MainSync* sync = nullptr;
  };

  device::Clock& clock() const { return clock_; }
  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  std::mutex& mutex() { return mutex_; }
  bool stoppingLocked() const { return stopping_; }
  std::condition_variable& syncChanged() { return syncChanged_; }

  // `queue` is the main queue, which outlives its items.
  void enqueueMainLocked(const Queue& queue, Work work, MainSync* sync = nullptr);
  // Runs `job` on a worker thread.
  void submitLocked(Work job);
  // Counts work handed to a queue other than the main one until it has run.
  void backgroundQueuedLocked() { ++background_; }
  void backgroundFinished();
  // Work that `waitedFor` keeps runUntilIdle waiting on the real clock.
  void scheduleLocked(device::Clock::TimePoint deadline, std::shared_ptr<Queue> target, Work work, bool waitedFor);

  void runUntilIdle();
  void runFor(device::Clock::Duration span);
  void runUntilSettled(device::Clock::Duration span);
  bool hasWorkReady();
  // Drops all pending work and joins the threads; again, does nothing.
  void shutdown();

 private:
  struct Delayed {
    std::shared_ptr<Queue> target;
    Work work;
    bool waitedFor;
  };

  void requireMainThread() const;
  void runOneMainItem(std::unique_lock<std::mutex>& lock);
  // Hands the earliest delayed work due now to its queue; false when none is due.
  bool fireDueLocked();
  void runUntilIdleLocked(std::unique_lock<std::mutex>& lock);
  void runForVirtual(device::Clock::Duration span);
  // Fires the delayed work due by `end`, moving the virtual clock to each deadline in turn.
  void settleVirtualLocked(std::unique_lock<std::mutex>& lock, device::Clock::TimePoint end);
  void runForReal(device::Clock::Duration span);
  void workerLoop();
  void timerLoop();

  device::Clock& clock_;
  const std::thread::id mainThread_;

  std::mutex mutex_;
  std::condition_variable mainChanged_;  // main items, background count, delayed work, stopping
  std::condition_variable workChanged_;  // jobs for the workers
  std::condition_variable timerChanged_;
  std::condition_variable syncChanged_;
  bool stopping_ = false;
  std::deque<MainItem> mainItems_;
  std::deque<Work> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idleWorkers_ = 0;
  int background_ = 0;
  // Equal deadlines keep their order of insertion.
  std::multimap<device::Clock::TimePoint, Delayed> delayed_;
  int waitedForDelayed_ = 0;  // entries of delayed_ that runUntilIdle waits for
  std::thread timerThread_;  // real clock only, started with the first delayed work
};

// Runs one item of `queue`'s work on the calling thread, as that queue's work: the one place work
// runs. An exception that escapes it is caught and logged with the queue's label and what it
// said, and the queue goes on with its next item.
void runWorkItem(const Queue& queue, const Work& work);

// Marks the calling thread as running a queue's work for the scope's lifetime.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(const Queue* queue);
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
  ~CurrentQueueScope();

  static bool isCurrent(const Queue* queue);
  // The queue of the innermost scope on the calling thread, or nullptr.
  static const Queue* innermost();

 private:
  const Queue* queue_;
  const CurrentQueueScope* outer_;
};

}  // namespace dispatch::internal
