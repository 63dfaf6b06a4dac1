#pragma once

#include <cstdint>
#include <optional>

namespace olanalytics::internal {

// The limit of stored events per window of 8 hours: 5,000, or 10,000 in scenario 1. The window
// start lives under "olSeparatedTime" (seconds since 1970) and the count under
// "olPeriodEvtCount" in the settings cache. The count is kept in memory and written once a hundred
// events were counted, and whenever the session's memory is stored: one event does not rewrite
// (and sync) every setting. A process that dies forgets at most the last hundred counts, which then
// pass again in that window. Work queue only.
class EventWindow {
 public:
  static constexpr double kWindowSeconds = 28800;
  static constexpr std::int64_t kLimit = 5000;
  static constexpr std::int64_t kScenarioLimit = 10000;

  // Counts one event; false, with "analytics_init_warn19", when the window is full. A window more
  // than 8 hours old starts afresh.
  bool admit();
  static constexpr std::int64_t kCountsPerSave = 100;

  // Writes the count once a hundred counts wait, or when `now` and any wait.
  void save(bool now);

 private:
  std::int64_t storedCount();
  void counted(std::int64_t count);

  std::optional<std::int64_t> count_;
  std::int64_t unsaved_ = 0;  // counts since the last write
};

}  // namespace olanalytics::internal
