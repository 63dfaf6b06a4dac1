#pragma once

#include <any>
#include <cstdint>

namespace olanalytics {

// The report policy types, as the server's imprint or a cached experiment names them.
inline constexpr std::int32_t kReportPolicyRealTimeForIntegration = 0;
inline constexpr std::int32_t kReportPolicyBatch = 1;
inline constexpr std::int32_t kReportPolicyInterval = 6;
inline constexpr std::int32_t kReportPolicySmart = 8;
inline constexpr std::int32_t kReportPolicyDefcon = 10;
inline constexpr std::int32_t kReportPolicyRealTime = 11;

// A context key of session-start questions: the time of the last session-start post, seconds
// since 1970 (or null when there was none).
inline constexpr const char* kDefconLastPostKey = "OLComSBDefconLastPost";

// What the report policies ask of the analytics engine. A context is empty or a nlohmann::json:
// the engine's job number, or a dictionary ({"olIdleFrom": ...} from the core's idle work,
// {"OLComSBDefconLastPost": ...} from a session start). Every operation has the answer of an
// engine that does not implement it. Called on the work queue.
class OLComReportPolicyDelegate {
 public:
  virtual ~OLComReportPolicyDelegate() = default;

  virtual void willShouldCommitJobWithReportPolicyType(std::int32_t, const std::any&) {}
  // Must hold, too, for a commit.
  virtual bool additionalConditionFromDelegateWithReportPolicyType(std::int32_t, const std::any&) { return true; }
  // Forces a commit.
  virtual bool orConditionFromDelegateWithReportPolicyType(std::int32_t, const std::any&) { return false; }
  virtual void didShouldCommitJobWithReportPolicyType(std::int32_t, const std::any&) {}
  // After a change of the imprint, with the type now in force.
  virtual void reportPolicyDidChange(std::int32_t) {}
};

}  // namespace olanalytics
