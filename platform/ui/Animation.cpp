/*
 * Carries out animations without any passage of time: a call logs what was asked for, runs the
 * changes and then reports completion as finished, before it returns. The log is a single list for
 * the whole process, so a test that counts records should clear it first.
 */
#include "platform/ui/Animation.h"

#include "platform/ui/View.h"

namespace ui {
namespace {

constexpr size_t kMaxRecords = 1000;

std::vector<AnimationRecord>& records() {
  static std::vector<AnimationRecord> list;
  return list;
}

}  // namespace

// The reference is to the live list, which later animations change; copy it to keep a state.
const std::vector<AnimationRecord>& animationRecords() { return records(); }

void clearAnimationRecords() { records().clear(); }

void recordAnimation(AnimationRecord record) {
  auto& list = records();
  // The list stays at its limit by dropping from the front: the 1001st record pushes out the
  // first.
  if (list.size() == kMaxRecords) list.erase(list.begin());
  list.push_back(std::move(record));
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   const std::function<void(bool)>& completion) {
  // Logged before the changes run, so an animation started inside them comes after this one in the
  // list.
  recordAnimation({"animate", "", duration, delay, options, true});
  if (animations) animations();
  if (completion) completion(true);
}

void View::animate(double duration, const std::function<void()>& animations,
                   const std::function<void(bool)>& completion) {
  animate(duration, 0, 0, animations, completion);
}

void View::transition(View& view, double duration, unsigned options, const std::function<void()>& animations,
                      const std::function<void(bool)>& completion) {
  recordAnimation({"transition", view.layoutName(), duration, 0, options, true});
  if (animations) animations();
  if (completion) completion(true);
}

}  // namespace ui
