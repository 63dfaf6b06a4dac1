#pragma once

#include <functional>

namespace objc {

// A class-load hook, in place of a class's "load" method. Declared at namespace scope, it is
// registered during static initialisation; runLoadHooks() runs it once, after every class is
// registered:
//
//   const objc::LoadHook kOLConfigureLoad([] { registerLogComponent(); });
class LoadHook {
 public:
  explicit LoadHook(std::function<void()> hook);
  LoadHook(const LoadHook&) = delete;
  LoadHook& operator=(const LoadHook&) = delete;
};

// Runs every hook that has not run yet, in the order the hooks were registered (within a source
// file, the order of declaration). The process entry point and the test runner's main call it
// first thing; later calls run only hooks registered since (a plug-in loaded later). Main thread.
void runLoadHooks();

}  // namespace objc
