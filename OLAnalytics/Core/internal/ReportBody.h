#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Core/internal/EnvelopeWithdrawal.h"
#include "OLAnalytics/Core/internal/UnsentRows.h"
#include "platform/foundation/Error.h"

namespace olcommon {
class EnvelopeBuilding;
}
namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// The code of a failed envelope build ("exception"), logged as "analytics_init_error38";
// nothing for a build that succeeded.
std::optional<std::int64_t> buildFailure(const nlohmann::json& result);
// Whether the rows an envelope was built from may go: it was built, or failed for a size that no
// later try mends (113, 114). Nothing was built for an empty result.
bool rowsSent(const nlohmann::json& result);

// The engine's report: the analytics body read from "ua.db" and memory within a byte budget and
// by the server's defence level, its envelope when a commit is due, and the rows removed once an
// envelope took them. Rows that cannot be read send nothing, so nothing unsent is removed; rows
// that cannot be removed withdraw their envelope, so nothing is sent twice, and reports then wait
// for their next trigger. Work queue only.
class ReportBody {
 public:
  static constexpr std::int64_t kSmallestBudget = 512000;

  explicit ReportBody(MetrovaInternal& engine) : engine_(engine) {}

  // Empty without an app key or before the first session start. A budget under 512,000 bytes asks
  // the dispatcher for an envelope of the engine's own (type 1) and answers null. Otherwise the
  // current version's body, memory stored first, within the budget; the envelope files are noted
  // for the core's build that follows.
  nlohmann::json setupReportDataForBegonia(std::int64_t budget);
  nlohmann::json readCachedDataForBegoniaWithVersion(const std::string& version, const std::string& sid);
  // The body whole when its JSON fits `maxSize`; else "eof" (its length) in the header and only
  // its analytics part, without events and errors when that is still too long. A body that does
  // not fit even so, or that keeps nothing without them, is removed for the version: empty. Rows
  // cleared unsent, now or with the envelope that takes the rest, are counted in a line.
  nlohmann::json readCachedDataForBegoniaWithBody(nlohmann::json body, std::int64_t maxSize, const std::string& version);
  // By the defence level: 0 everything; 1 no events, errors or profile (and they are deleted); 2
  // the same, sessions replaced by one dummy session; 3 only the metadata. Null for nothing; an
  // error when rows could not be read.
  foundation::Result<nlohmann::json> buildBodySegForBegoniaWithVersion(const std::string& version, const std::string& sid);
  // Null under the defcon policy until it allows a commit; memory is not stored first.
  nlohmann::json ForceBuildReportData();
  nlohmann::json ForceBuildReportDataWithVersion(const std::string& version);

  // After the engine's envelope: the version's error, event and session rows go once it was
  // built; after a failure they stay.
  void removeCacheDataForBegonia(const nlohmann::json& result, const std::string& version);
  // After an old version's envelope: the same rule, except that a failure for size removes too.
  void removeCacheData(const nlohmann::json& result, const std::string& version);
  // An envelope of the default kind from the header and content, its files noted first.
  nlohmann::json buildEnvelope(olcommon::EnvelopeBuilding& builder, const nlohmann::json& header,
                               const nlohmann::json& content);
  // After an envelope took rows of `table`, `cleared` is their removal. When it failed the envelope
  // `made` is withdrawn and reports wait for their next trigger. Whether they were removed.
  bool rowsRemoved(const foundation::Result<void>& cleared, std::string_view table, const EnvelopeWithdrawal& made);
  // Whether the engine joins the core's idle envelope asked for with `context`: not the one that
  // follows an upload while reports wait for a trigger. Any other context is a trigger.
  bool joinsIdleEnvelope(const std::any& context);
  // A report's trigger (a session's start or end, events stored): reports wait no longer.
  void triggered() { awaitingTrigger_ = false; }

  // A commit: the body in an envelope, when the builder is ready, an app key is set and the
  // device is activated.
  void buildDataForBegonia();
  // No commit under the interval policy: the current version's sessions alone, with a network.
  void buildActivateSessionForBegonia();
  // Always true: the body is read within the dispatcher's budget.
  static bool buildDataForBegoniaWithMaxDataSpace() { return true; }

  foundation::Result<StoreRows> buildErrorsWithVersion(const std::string& version, const std::string& sid);
  foundation::Result<StoreRows> buildEventsWithVersion(const std::string& version, const std::string& sid);
  foundation::Result<StoreRows> buildSessionsWithVersion(const std::string& version, const std::string& sid);
  // The last location fix ("amaploc") while "inner_lbs" may be collected; else empty.
  static nlohmann::json buildThreePartiesDataForBegonia();
  // {"active_user": {"provider", "puid"}} while a profile is signed in; else null.
  static nlohmann::json buildProfileDataForBegonia();
  static nlohmann::json buildGameDataForBegonia() { return nullptr; }
  // {"group_info": ...} of a cached experiment, outside the integration test; else null.
  static nlohmann::json buildABExperimentDataForBegonia();
  // A closed session of 60 s from now under the engine's session id.
  void buildDummySession();
  // A body's facts in the debug lines "analytics_init_debug2" (header) and
  // "analytics_init_debug17" (each analytics dictionary; with "analytics_init_debug4" in scenario
  // 1).
  static void outputOLLog(const nlohmann::json& body);

 private:
  // The version's rows taken by the last envelope removed, all or none (rowsRemoved).
  bool versionRemoved(const std::string& version);

  MetrovaInternal& engine_;
  EnvelopeWithdrawal lastEnvelope_;  // of the last body answered or envelope built
  std::optional<UnsentRows> unsentRows_;  // what the last body answered left out
  bool awaitingTrigger_ = false;     // a report could not remove its rows
};

}  // namespace olanalytics::internal
