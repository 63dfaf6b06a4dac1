#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace hollin {

// The rating prompt. Positive events are counted in the standard user defaults; once
// kPositiveEventsForPrompt have been counted and the gap in days (the preset named at set-up,
// kDefaultGapDays when absent or not a number) has passed on the device clock since the last
// prompt, the next positive event asks the system for a review. Every request is recorded on the
// device as "review-request" with the store identifier and what triggered it.
//
//   hollin::RT::shared().setup("1234567890", "S.RT.GapDay");   // at launch
//   hollin::RT::shared().countPositiveEvent();                 // after something went well
//   hollin::RT::shared().requestReview();                      // the user asked to rate
class RT {
 public:
  static constexpr std::int64_t kPositiveEventsForPrompt = 3;
  static constexpr double kDefaultGapDays = 30;

  static RT& shared();

  void setup(std::string appID, std::string gapDaysPresetKey);
  // Counts one positive event and prompts when the counts and the gap allow.
  void countPositiveEvent();
  // Asks for a review now, for `appID` or else the one given at set-up; `completion` runs after.
  // The gap to the next automatic prompt starts again.
  void requestReview(std::optional<std::string> appID = std::nullopt, std::function<void()> completion = nullptr);

 private:
  RT() = default;
  // Requires mutex_.
  void prompt(const std::string& appID, const char* trigger);

  std::mutex mutex_;
  std::string appID_;
  std::string gapDaysPresetKey_;
};

}  // namespace hollin
