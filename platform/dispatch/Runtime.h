#pragma once

#include <memory>
#include <string>

#include "platform/dispatch/Queue.h"

namespace device {
class Clock;
}

namespace dispatch {

// The dispatch machinery of one device: its main queue, global queue and worker threads, and the
// delayed work waiting on the device clock. The thread that creates it is the main thread, the
// one that runs the main queue (through runUntilIdle and runFor).
//
// Shutting down (or destroying) the runtime drops all pending work and joins its threads.
class Runtime {
 public:
  explicit Runtime(device::Clock& clock);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  const std::shared_ptr<Queue>& main() const { return main_; }
  const std::shared_ptr<Queue>& global() const { return global_; }
  std::shared_ptr<Queue> makeSerial(std::string label);

  bool isMainThread() const;

  // Runs main-queue work until none is ready and no work is queued or running on any other queue.
  // Delayed work that is due fires one item at a time in deadline order, each followed by all the
  // work it makes ready. With the real clock it also waits for pending delayed work (except timer
  // firings, Queue::Waiting); with the virtual clock, work not yet due stays pending. Throws
  // std::logic_error off the main thread.
  void runUntilIdle();

  // Virtual clock: moves the clock to each pending deadline within `seconds`, in deadline order,
  // fires that work and runs until idle, then leaves the clock at exactly start + `seconds`.
  // Real clock: runs main-queue work as it comes for `seconds` of wall time.
  void runFor(double seconds);

  // Virtual clock: runs until idle, then moves the clock to each pending deadline within `seconds`,
  // in deadline order, firing that work and running until idle, and leaves the clock at the last
  // deadline reached: what a host does after each action instead of waiting delays out. Real
  // clock: runUntilIdle.
  void runUntilSettled(double seconds);

  // Whether work is ready to run: on the main queue, queued or running on any other queue, or
  // delayed work that is due. Any thread.
  bool hasWorkReady() const;

  // Drops all pending work, wakes sync() callers still waiting (their work does not run), and
  // joins the threads once their current work returns. The queues take no work afterwards.
  void shutdown();

 private:
  std::shared_ptr<internal::Core> core_;
  std::shared_ptr<Queue> main_;
  std::shared_ptr<Queue> global_;
};

}  // namespace dispatch
