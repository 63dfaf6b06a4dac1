/*
 * Checks that a method exchange is atomic for threads that are calling the method meanwhile. Two
 * callers perform "appear:" in a loop on objects of their own and compare the counters before and
 * after each call, while a third thread installs the replacement and then keeps changing the
 * runtime. A caller notes the first thing that goes wrong in its own string, which is read after
 * the threads are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"

namespace objc {
namespace {

// A screen of one calling thread, counting what its calls ran.
class RacingScreen final : public Object {
 public:
  using Object::Object;
  // Plain integers suffice because each screen is used by one thread only.
  int originals = 0;
  int replacements = 0;
};

Value countOriginal(Object& self, const Arguments&) {
  if (auto* screen = dynamic_cast<RacingScreen*>(&self)) ++screen->originals;
  return {};
}

// The replacement, as an exchange installs it: it counts, then runs the original through its
// own selector.
Value countReplacementThenCallThrough(Object& self, const Arguments& arguments) {
  if (auto* screen = dynamic_cast<RacingScreen*>(&self)) ++screen->replacements;
  // Once exchanged, this selector holds the original, so the call ends there. On a class where the
  // exchange has not taken place it would lead back here without end.
  return self.perform("race_appear:", arguments);
}

TEST(ObjcRuntimeThreadsTest, TwoThreadsCallWhileAThirdExchangesAndEachCallRunsTheOriginalOnce) {
  ClassRegistrar screenClass(
      Class("RtRaceScreen")
          .instances([](std::shared_ptr<const Class> c) { return std::make_shared<RacingScreen>(std::move(c)); })
          .instanceMethod("appear:", "v@:B", countOriginal));
  // Has no methods of its own, so the callers reach "appear:" by inheritance and must notice a
  // change made in the superclass.
  ClassRegistrar screenSubclass(Class("RtRaceHome").superclass("RtRaceScreen"));
  ClassRegistrar tools(Class("RtRaceTools").instanceMethod("race_appear:", "v@:B", countReplacementThenCallThrough));
  const std::shared_ptr<const Class> screen = lookUpClass("RtRaceScreen");

  constexpr int kCalls = 20000;
  std::atomic<int> running{0};
  std::atomic<bool> exchanged{false};
  auto caller = [&](std::string& fault) {
    std::shared_ptr<Object> object = lookUpClass("RtRaceHome")->makeInstance();
    auto& counts = static_cast<RacingScreen&>(*object);
    // Announces this caller; the exchanger waits for both before it changes anything.
    ++running;
    bool seenReplacement = false;
    for (int i = 0; i < kCalls && fault.empty(); ++i) {
      const int originals = counts.originals, replacements = counts.replacements;
      // Read before the call. Read afterwards, it could blame a call that began before the
      // exchange and rightly ran the original alone.
      const bool exchangedBefore = exchanged.load();
      object->perform("appear:", {true});
      if (counts.originals != originals + 1) fault = "the original ran " + std::to_string(counts.originals - originals) + " times";
      const int ran = counts.replacements - replacements;
      if (ran > 1) fault = "the replacement ran twice";
      // Having run the replacement once, a thread must not fall back to the old method.
      if (seenReplacement && ran == 0) fault = "the exchange was seen and then lost";
      if (exchangedBefore && ran == 0) fault = "a call after the exchange missed it";
      seenReplacement = seenReplacement || ran == 1;
    }
  };
  std::string faults[2];
  std::thread first(caller, std::ref(faults[0]));
  std::thread second(caller, std::ref(faults[1]));
  std::thread exchanger([&] {
    while (running.load() < 2) std::this_thread::yield();
    const Method replacement = class_getInstanceMethod(lookUpClass("RtRaceTools"), "race_appear:");
    // The screen first gets its own slot for the replacement. Exchanging with the tools class's
    // slot instead would put the original into that class and leave "race_appear:" unknown to the
    // screen.
    if (class_addMethod(screen, "race_appear:", method_getImplementation(replacement),
                        method_getTypeEncoding(replacement))) {
      method_exchangeImplementations(class_getInstanceMethod(screen, "appear:"),
                                     class_getInstanceMethod(screen, "race_appear:"));
    }
    // Set once the exchange is complete, so a caller that reads true has to meet the replacement.
    exchanged = true;
    // More changes while the calls go on: each makes every thread look its methods up again.
    for (int i = 0; i < 200; ++i) {
      // Registers a class and removes it again at the end of the round. With the added method that
      // makes three changes a round, 600 in all.
      ClassRegistrar passing(Class("RtRacePassing" + std::to_string(i)).superclass("RtRaceScreen"));
      class_addMethod(lookUpClass("RtRaceTools"), "extra" + std::to_string(i), method_getImplementation(replacement),
                      "v@:B");
    }
  });
  first.join();
  second.join();
  exchanger.join();
  EXPECT_EQ(faults[0], "");
  EXPECT_EQ(faults[1], "");

  std::shared_ptr<Object> later = lookUpClass("RtRaceHome")->makeInstance();
  // A new object starts at zero, so one call through the replacement to the original leaves both
  // counters at 1.
  later->perform("appear:", {false});
  EXPECT_EQ(static_cast<RacingScreen&>(*later).originals, 1);
  EXPECT_EQ(static_cast<RacingScreen&>(*later).replacements, 1);
}

}  // namespace
}  // namespace objc
