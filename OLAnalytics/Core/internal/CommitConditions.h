#pragma once

#include <any>
#include <cstdint>

namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// When the engine reports: its questions to the report policy and the condition it adds to every
// policy's answer. Work queue only.
class CommitConditions {
 public:
  static constexpr int kJobSession = 0;  // a session's start or end
  static constexpr int kJobEvents = 1;   // a store of ten events

  explicit CommitConditions(MetrovaInternal& engine) : engine_(engine) {}

  // Asks the policy; a commit builds the report's envelope, a refusal of the interval policy the
  // sessions' own.
  void beginPerformJob(int job);
  // Rows in the store or records in memory, with an app key.
  bool hasJob() const;
  // Never while the application is being killed or no session runs. The defcon policy: something
  // waits, or a session start asks; the batch policy: something waits and the question is job 0
  // or idle work after activation or reachability (after a network change only with sessions
  // stored); any other policy: something waits.
  bool additionalCondition(std::int32_t policyType, const std::any& context) const;

 private:
  MetrovaInternal& engine_;
};

}  // namespace olanalytics::internal
