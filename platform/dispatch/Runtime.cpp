/*
 * Ties one core to the main and global queues built over it, and forwards the running and shutdown
 * calls to that core, turning seconds into clock durations on the way.
 */
#include "platform/dispatch/Runtime.h"

#include "platform/dispatch/internal/Core.h"

namespace dispatch {

Runtime::Runtime(device::Clock& clock)
    : core_(std::make_shared<internal::Core>(clock)),
      main_(new Queue(core_, Queue::Kind::main, "main")),
      global_(new Queue(core_, Queue::Kind::global, "global")) {}

// Shutdown is explicit because queues still held elsewhere share the core and can keep it alive
// after the runtime is gone.
Runtime::~Runtime() { shutdown(); }

std::shared_ptr<Queue> Runtime::makeSerial(std::string label) {
  return std::shared_ptr<Queue>(new Queue(core_, Queue::Kind::serial, std::move(label)));
}

bool Runtime::isMainThread() const { return core_->isMainThread(); }

void Runtime::runUntilIdle() { core_->runUntilIdle(); }

void Runtime::runFor(double seconds) { core_->runFor(internal::toDuration(seconds)); }

void Runtime::runUntilSettled(double seconds) { core_->runUntilSettled(internal::toDuration(seconds)); }

bool Runtime::hasWorkReady() const { return core_->hasWorkReady(); }

void Runtime::shutdown() { core_->shutdown(); }

}  // namespace dispatch
