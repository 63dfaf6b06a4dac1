/*
 * Counts running installs under one process-wide mutex; each ticket's deleter takes its install
 * off the count, and the last one wakes every waiter.
 */
#include "Brenvik/Util/RuleInstallGate.h"

#include <condition_variable>
#include <mutex>

namespace brenvik {
namespace {

std::mutex mutex;
std::condition_variable idle;
int running = 0;

}  // namespace

std::shared_ptr<void> beginRuleInstall() {
  {
    std::lock_guard lock(mutex);
    ++running;
  }
  // A shared_ptr that holds null still runs its deleter.
  return std::shared_ptr<void>(nullptr, [](void*) {
    std::lock_guard lock(mutex);
    if (--running == 0) idle.notify_all();
  });
}

void waitForRuleInstalls() {
  std::unique_lock lock(mutex);
  idle.wait(lock, [] { return running == 0; });
}

}  // namespace brenvik
