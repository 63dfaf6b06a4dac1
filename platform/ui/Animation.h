#pragma once

#include <string>
#include <vector>

namespace ui {

// What an animation, transition, presentation or navigation asked for. Everything applies at
// once; these records let tests read the durations, delays, options and animated flags.
struct AnimationRecord {
  std::string kind;     // "animate", "transition", "present", "dismiss", "push", "pop"
  std::string subject;  // the view or controller concerned, when there is one
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  bool animated = true;
};

// The most recent records (at most 1000), oldest first. Main thread only.
const std::vector<AnimationRecord>& animationRecords();
void clearAnimationRecords();
void recordAnimation(AnimationRecord record);

}  // namespace ui
