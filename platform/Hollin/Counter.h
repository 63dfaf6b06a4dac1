#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace hollin {

// A launch counter per key, kept in the standard user defaults so that it lasts across launches.
// Its gap is the preset of the same key (a number of counts, kDefaultGap when the preset is absent
// or not a number; below 1 counts as 1).
//
//   hollin::Counter counter = hollin::Counter::find("S.UpdateAlert.GapLaunch");
//   counter.increase(1);
//   if (counter.isReached()) { counter.reset(); showPrompt(); }
class Counter {
 public:
  static constexpr std::int64_t kDefaultGap = 3;

  static Counter find(const std::string& key);

  // Advances the count by `step`. Safe from any thread.
  void increase(std::int64_t step);
  // Whether the count has reached the gap.
  bool isReached() const;
  // Restarts the gap: the count goes back to 0.
  void reset();

  std::int64_t count() const;

 private:
  explicit Counter(std::string key) : key_(std::move(key)) {}

  std::string defaultsKey() const;

  std::string key_;
};

}  // namespace hollin
