#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace device {
class Clock;
}

namespace dispatch {

namespace internal {
class Core;
}

using Work = std::function<void()>;

// A queue of work on the device: the main queue, the global (concurrent) queue or a serial queue.
// A queue belongs to the device it was made on; once that device is gone, work given to it is
// dropped. An exception that escapes a work item (sync() work too) goes no further: it is logged,
// "uncaught exception in work on queue "<label>": <what it said>; the queue goes on", and the queue
// runs its next item.
//
//   dispatch::Queue::global()->async([] {
//     auto result = load();
//     dispatch::Queue::main()->async([result] { show(result); });
//   });
//   dispatch::Queue::main()->asyncAfter(1.5, [hud] { hud->dismiss(); });
class Queue : public std::enable_shared_from_this<Queue> {
 public:
  enum class Kind { main, global, serial };

  // The queues of the current device (device::Device::current()).
  static std::shared_ptr<Queue> main();
  static std::shared_ptr<Queue> global();
  // A new serial queue on the current device.
  static std::shared_ptr<Queue> serial(std::string label);
  // The queue whose work the calling thread runs (the innermost, when one queue's work runs
  // another's inline); the main queue on the main thread outside any queue's work; nullptr on any
  // other thread.
  static std::shared_ptr<Queue> current();

  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue();

  Kind kind() const { return kind_; }
  const std::string& label() const { return label_; }

  // Runs `work` on this queue later; work given to one queue from one thread runs in the order
  // given (serial and main queues run one item at a time).
  void async(Work work);
  // Whether Runtime::runUntilIdle on the real clock waits for delayed work. A timer's next firing
  // is not waited for, or a repeating timer would keep the device busy for ever.
  enum class Waiting { waitedFor, notWaitedFor };
  // Runs `work` on this queue once `seconds` have passed on the device clock.
  void asyncAfter(double seconds, Work work, Waiting waiting = Waiting::waitedFor);
  // Runs `work` on this queue and waits for it. Runs it at once on the calling thread when this
  // queue is already current there (main queue from the main thread, a serial queue from its own
  // work) or when the queue is the global one.
  void sync(Work work);

  // True while the calling thread runs this queue's work; for the main queue, true on the main
  // thread.
  bool isCurrent() const;

  // The clock of the device the queue belongs to, which asyncAfter follows.
  device::Clock& clock() const;

 private:
  friend class Runtime;
  friend class internal::Core;
  struct SyncTicket;
  struct Item {
    Work work;
    SyncTicket* ticket = nullptr;  // a sync() caller waiting for its turn
  };

  Queue(std::shared_ptr<internal::Core> core, Kind kind, std::string label);

  // Hands `work` to this queue; the caller holds the core's lock. Leaves `work` untouched and
  // returns false once the device is shutting down.
  bool enqueueLocked(Work& work);
  void runSerialInline(Work& work);
  void drainSerial();
  void releaseSerialLocked();

  const std::shared_ptr<internal::Core> core_;
  const Kind kind_;
  const std::string label_;
  // Serial queues only; guarded by the core's lock.
  std::deque<Item> pending_;
  bool running_ = false;  // a drain or a sync() caller owns the queue
};

// True on the thread that runs the current device's main queue.
bool isMainThread();

}  // namespace dispatch
