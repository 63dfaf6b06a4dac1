#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace olanalytics::internal {

// The line of rows cleared unsent: the report's length, its budget, and the rows by table.
inline constexpr const char* kClearedUnsentLine =
    "A report longer than its budget (%@ bytes of %@) left %@ of ua.db unsent; they were cleared.";

// Rows of "ua.db" that a report longer than its budget leaves out, to be cleared unsent.
struct UnsentRows {
  std::int64_t events = 0;
  std::int64_t errors = 0;
  std::int64_t sessions = 0;
  std::int64_t length = 0;  // of the report's JSON
  std::int64_t budget = 0;

  // The rows behind a report's analytics part: one per event of "ekv" and "gkv", per entry of
  // "error" and, with `sessions`, per entry of "sessions"; for a report of `length` over `budget`.
  static UnsentRows of(const nlohmann::json& analytics, bool sessions, std::int64_t length, std::int64_t budget);
  // One line after the rows were cleared: how many rows of which tables, and why.
  void logCleared() const;
};

}  // namespace olanalytics::internal
