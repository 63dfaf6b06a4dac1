#pragma once

#include <cstdint>
#include <optional>

namespace olanalytics::internal {

// The limit of stored events per window of 8 hours: 5,000, or 10,000 in scenario 1. The window
// start lives under "olSeparatedTime" (seconds since 1970) and the count under
// "olPeriodEvtCount" in the settings cache. The count is kept in memory and written with the
// events it counted (save), so that a stored count never runs ahead of the stored events and one
// event does not rewrite every setting. Work queue only.
class EventWindow {
 public:
  static constexpr double kWindowSeconds = 28800;
  static constexpr std::int64_t kLimit = 5000;
  static constexpr std::int64_t kScenarioLimit = 10000;

  // Counts one event; false, with "analytics_init_warn19", when the window is full. A window more
  // than 8 hours old starts afresh.
  bool admit();
  // Writes the count when it changed since the last save.
  void save();

 private:
  std::int64_t storedCount();

  std::optional<std::int64_t> count_;
  bool unsaved_ = false;
};

}  // namespace olanalytics::internal
