// Prints the time of one call through the object runtime, sent to an instance whose class
// inherits the method from two levels up (as a screen's appearance call finds it on
// "UIViewController"), beside a plain C++ virtual call inherited the same way, measured in the
// same run, and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/objc/LoadHook.h"
#include "platform/objc/Registry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 51;
constexpr int kCalls = 200'000;

std::uint64_t calls = 0;

struct Base {
  virtual ~Base() = default;
  // Not inlined, as a call the compiler cannot see through is not.
  [[gnu::noinline]] virtual void tick(bool animated) { calls += animated ? 1 : 2; }
};
struct Middle : Base {};
struct Leaf final : Middle {};

// Keeps the compiler from seeing through the pointer and calling the method directly.
[[gnu::noinline]] Base* opaque(Base* base) {
  asm volatile("" : "+r"(base));
  return base;
}

double best(const std::function<void()>& run, double& bestSeconds) {
  const auto start = Clock::now();
  run();
  bestSeconds = std::min(bestSeconds, std::chrono::duration<double>(Clock::now() - start).count());
  return bestSeconds;
}

}  // namespace

int main() {
  objc::runLoadHooks();
  const objc::ClassRegistrar base(objc::Class("BenchBase").instanceMethod(
      "tick:", "v@:B", [](objc::Object&, const objc::Arguments& arguments) -> objc::Value {
        calls += arguments[0].boolean().value_or(false) ? 1 : 2;
        return {};
      }));
  const objc::ClassRegistrar middle(objc::Class("BenchMiddle").superclass("BenchBase"));
  const objc::ClassRegistrar leaf(objc::Class("BenchLeaf").superclass("BenchMiddle"));
  const std::shared_ptr<objc::Object> object = objc::lookUpClass("BenchLeaf")->makeInstance();
  static const objc::Selector kTick("tick:");
  Leaf plain;
  Base* target = opaque(&plain);

  double virtualSeconds = 1e100, runtimeSeconds = 1e100;
  // Interleaved, so that a noisy moment hits both alike; the best round counts.
  for (int round = 0; round < kRounds; ++round) {
    best([&] {
      for (int i = 0; i < kCalls; ++i) {
        target->tick(true);
        asm volatile("" ::: "memory");
      }
    }, virtualSeconds);
    best([&] {
      for (int i = 0; i < kCalls; ++i) object->perform(kTick, {true});
    }, runtimeSeconds);
  }
  if (calls != 2ull * kRounds * kCalls) return 1;
  const double virtualNs = virtualSeconds / kCalls * 1e9;
  const double runtimeNs = runtimeSeconds / kCalls * 1e9;
  std::printf("C++ virtual call (baseline)          %7.2f ns\n", virtualNs);
  std::printf("runtime call, found two levels up    %7.2f ns  %6.1fx baseline (goal: 30x)\n", runtimeNs,
              runtimeNs / virtualNs);
  return 0;
}
