/*
 * Counts the events, errors and sessions in a report's analytics JSON and words a warning about
 * clearing them unsent. Counting comes first and produces a plain value; logging uses those stored
 * counts later, so the JSON need not be kept. Nothing here deletes rows.
 */
#include "OLAnalytics/Core/internal/UnsentRows.h"

#include <string>
#include <utility>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLCommon/OLLogBridge.h"

namespace olanalytics::internal {
namespace {

// A part that is absent or not an array counts as 0.
std::int64_t entryCount(const nlohmann::json& analytics, const char* part) {
  const auto found = analytics.find(part);
  return found != analytics.end() && found->is_array() ? static_cast<std::int64_t>(found->size()) : 0;
}

// The events of "ekv" or "gkv": lists under session ids.
std::int64_t eventCount(const nlohmann::json& analytics, const char* part) {
  std::int64_t count = 0;
  const auto found = analytics.find(part);
  if (found == analytics.end() || !found->is_array()) return 0;
  // Each array element maps session ids to event lists, and iterating an object visits its values.
  // So [{"s1": [a, b]}, {"s2": [c]}] counts 3.
  for (const nlohmann::json& session : *found) {
    if (!session.is_object()) continue;
    for (const nlohmann::json& list : session) count += list.is_array() ? static_cast<std::int64_t>(list.size()) : 0;
  }
  return count;
}

}  // namespace

UnsentRows UnsentRows::of(const nlohmann::json& analytics, bool sessions, std::int64_t length, std::int64_t budget) {
  UnsentRows rows{.length = length, .budget = budget};
  rows.events = eventCount(analytics, "ekv") + eventCount(analytics, "gkv");
  rows.errors = entryCount(analytics, "error");
  // Without the flag the session count stays 0, which also keeps the session table out of the log
  // line.
  if (sessions) rows.sessions = entryCount(analytics, "sessions");
  return rows;
}

void UnsentRows::logCleared() const {
  std::string tables;
  for (const auto& [count, table] : {std::pair{events, OLUaDB::kEventTable}, std::pair{errors, OLUaDB::kErrorTable},
                                     std::pair{sessions, OLUaDB::kSessionTable}}) {
    if (count == 0) continue;
    // Three events and one error become "3 rows of" the event table, then a comma and "1 row of"
    // the error table.
    tables += (tables.empty() ? "" : ", ") + std::to_string(count) + (count == 1 ? " row of " : " rows of ") + table;
  }
  // With all counts at 0 nothing was lost, so no warning is written.
  if (tables.empty()) return;
  olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagWarning, kClearedUnsentLine, length, budget, tables);
}

}  // namespace olanalytics::internal
