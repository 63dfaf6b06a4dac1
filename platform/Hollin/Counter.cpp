/*
 * Keeps counts in the standard user defaults and compares them with a gap looked up in the presets
 * at each check. A Counter holds no number, just its key, so separate objects with the same key
 * share one count. Changes are made under one mutex for all keys.
 */
#include "platform/Hollin/Counter.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/Hollin/Preset.h"
#include "platform/foundation/UserDefaults.h"

namespace hollin {
namespace {

// Orders read-modify-write updates of every counter.
std::mutex countersMutex;

std::int64_t gapFor(const std::string& key) {
  nlohmann::json preset = Preset::named(key, false);
  if (!preset.is_number()) return Counter::kDefaultGap;
  double gap = preset.get<double>();
  // Both bounds apply before the cast, as converting a double outside the 64-bit range is
  // undefined: 2.7 gives 2, -4 gives 1.
  return gap < 1 ? 1 : static_cast<std::int64_t>(std::min(gap, 1e15));
}

}  // namespace

Counter Counter::find(const std::string& key) { return Counter(key); }

std::string Counter::defaultsKey() const { return "Hollin.Counter." + key_; }

std::int64_t Counter::count() const { return foundation::UserDefaults::standard()->integerForKey(defaultsKey()); }

void Counter::increase(std::int64_t step) {
  std::lock_guard lock(countersMutex);
  auto defaults = foundation::UserDefaults::standard();
  std::int64_t next;
  if (__builtin_add_overflow(defaults->integerForKey(defaultsKey()), step, &next)) {
    // A sum can overflow only in the direction of the step, so its sign picks the end to stop at.
    next = step > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  defaults->setInteger(next, defaultsKey());
}

bool Counter::isReached() const { return count() >= gapFor(key_); }

void Counter::reset() {
  std::lock_guard lock(countersMutex);
  foundation::UserDefaults::standard()->setInteger(0, defaultsKey());
}

}  // namespace hollin
