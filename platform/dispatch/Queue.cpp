/*
 * Runs work for the three kinds of queue over one shared core, whose mutex guards the state kept
 * here. Main and global items go straight to the core; a serial queue keeps its own deque and a
 * flag saying that somebody owns it. Ownership of a serial queue passes between a worker's drain
 * and sync() callers, so its items never overlap. Functions ending in Locked expect the core's
 * mutex to be held, while work itself runs with it released.
 */
#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <utility>

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/dispatch/internal/Core.h"

namespace dispatch {

// Lives on the stack of the waiting sync() caller, so no item may point to it once that call
// returns.
struct Queue::SyncTicket {
  bool turn = false;
};

std::shared_ptr<Queue> Queue::main() { return device::Device::current().dispatch().main(); }

std::shared_ptr<Queue> Queue::global() { return device::Device::current().dispatch().global(); }

std::shared_ptr<Queue> Queue::serial(std::string label) {
  return device::Device::current().dispatch().makeSerial(std::move(label));
}

std::shared_ptr<Queue> Queue::current() {
  if (const Queue* running = internal::CurrentQueueScope::innermost()) {
    // A queue whose work runs is alive: its owner holds it while giving it work.
    return const_cast<Queue*>(running)->shared_from_this();
  }
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  if (!device) return nullptr;
  return device->dispatch().isMainThread() ? device->dispatch().main() : nullptr;
}

bool isMainThread() { return device::Device::current().dispatch().isMainThread(); }

Queue::Queue(std::shared_ptr<internal::Core> core, Kind kind, std::string label)
    : core_(std::move(core)), kind_(kind), label_(std::move(label)) {}

Queue::~Queue() = default;

bool Queue::enqueueLocked(Work& work) {
  if (core_->stoppingLocked()) return false;
  switch (kind_) {
    case Kind::main:
      core_->enqueueMainLocked(*this, std::move(work));
      break;
    case Kind::global:
      // Counted before submission and under the same lock, so the item is never queued yet
      // uncounted.
      core_->backgroundQueuedLocked();
      core_->submitLocked([this, core = core_, work = std::move(work)]() mutable {
        internal::runWorkItem(*this, work);
        // Destroys what the work captured while the item still counts as unfinished.
        work = nullptr;
        core->backgroundFinished();
      });
      break;
    case Kind::serial:
      core_->backgroundQueuedLocked();
      pending_.push_back({std::move(work)});
      // Only the item that finds the queue unowned submits a drain: three async() calls on an idle
      // queue whose drain has not begun push three items but submit once.
      if (!running_) {
        running_ = true;
        core_->submitLocked([self = shared_from_this()] { self->drainSerial(); });
      }
      break;
  }
  return true;
}

void Queue::async(Work work) {
  std::lock_guard lock(core_->mutex());
  enqueueLocked(work);
}

void Queue::asyncAfter(double seconds, Work work, Waiting waiting) {
  const device::Clock::Duration delay = internal::toDuration(seconds);
  if (delay == device::Clock::Duration::zero()) return async(std::move(work));
  std::lock_guard lock(core_->mutex());
  if (core_->stoppingLocked()) return;
  core_->scheduleLocked(core_->clock().now() + delay, shared_from_this(), std::move(work),
                        waiting == Waiting::waitedFor);
}

void Queue::sync(Work work) {
  std::unique_lock lock(core_->mutex());
  if (core_->stoppingLocked()) return;
  // Waiting for a queue this thread already runs would never end, so the work runs here, after the
  // lock is dropped.
  if (kind_ == Kind::global || isCurrent()) {
    lock.unlock();
    internal::runWorkItem(*this, work);
    return;
  }
  if (kind_ == Kind::main) {
    internal::Core::MainSync state;
    core_->enqueueMainLocked(*this, [&work] { work(); }, &state);
    // The queued item refers to `work` and `state` in this frame. Once started it must finish
    // before the return, even during shutdown.
    core_->syncChanged().wait(lock, [&] { return state.done || (core_->stoppingLocked() && !state.started); });
    return;
  }
  if (running_) {
    SyncTicket ticket;
    pending_.push_back({nullptr, &ticket});
    core_->syncChanged().wait(lock, [&] { return ticket.turn || core_->stoppingLocked(); });
    // If the turn came together with shutdown, the caller already owns the queue and must go on,
    // so that the queue is released.
    if (!ticket.turn) {
      std::erase_if(pending_, [&](const Item& item) { return item.ticket == &ticket; });
      return;
    }
  } else {
    running_ = true;
  }
  lock.unlock();
  runSerialInline(work);
}

bool Queue::isCurrent() const {
  if (kind_ == Kind::main) return core_->isMainThread();
  return internal::CurrentQueueScope::isCurrent(this);
}

device::Clock& Queue::clock() const { return core_->clock(); }

// The calling thread owns the queue: run `work` as its item, then hand the queue on.
void Queue::runSerialInline(Work& work) {
  struct Release {
    Queue& queue;
    ~Release() {
      std::lock_guard lock(queue.core_->mutex());
      queue.releaseSerialLocked();
    }
  } release{*this};
  internal::runWorkItem(*this, work);
}

void Queue::releaseSerialLocked() {
  if (pending_.empty() || core_->stoppingLocked()) {
    running_ = false;
  } else {
    // `running_` stays true across the handover, which keeps async() from submitting a second
    // drain.
    core_->submitLocked([self = shared_from_this()] { self->drainSerial(); });
  }
}

void Queue::drainSerial() {
  std::unique_lock lock(core_->mutex());
  while (!pending_.empty() && !core_->stoppingLocked()) {
    Item item = std::move(pending_.front());
    pending_.pop_front();
    if (item.ticket != nullptr) {
      // The waiting sync() caller runs its work on its own thread and hands the queue on.
      item.ticket->turn = true;
      core_->syncChanged().notify_all();
      // Leaves `running_` set because the sync() caller now owns the queue. With A, a ticket and B
      // pending, this drain runs A and stops; the caller's release then submits a new drain for B.
      return;
    }
    lock.unlock();
    internal::runWorkItem(*this, item.work);
    item.work = nullptr;
    core_->backgroundFinished();
    lock.lock();
  }
  running_ = false;
}

}  // namespace dispatch
