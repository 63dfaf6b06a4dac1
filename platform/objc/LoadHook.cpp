/*
 * Queues hooks as they are constructed and drains the queue from the front, taking each hook out
 * under the lock before running it.
 */
#include "platform/objc/LoadHook.h"

#include <mutex>
#include <vector>

namespace objc {
namespace {

struct Hooks {
  std::mutex mutex;
  std::vector<std::function<void()>> waiting;  // in order of registration
};

Hooks& hooks() {
  // Local to the function, so a hook registered during another source file's static initialisation
  // finds the queue built.
  static Hooks instance;
  return instance;
}

}  // namespace

LoadHook::LoadHook(std::function<void()> hook) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  h.waiting.push_back(std::move(hook));
}

void runLoadHooks() {
  Hooks& h = hooks();
  for (;;) {
    std::function<void()> hook;
    {
      std::lock_guard lock(h.mutex);
      if (h.waiting.empty()) return;
      hook = std::move(h.waiting.front());
      h.waiting.erase(h.waiting.begin());
    }
    // Runs without the lock, so a hook may register another one, which this loop then runs too.
    hook();
  }
}

}  // namespace objc
