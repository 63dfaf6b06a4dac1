/*
 * Turns counted positive events and direct requests into recorded review requests. Both public
 * paths take mutex_ and end in prompt, which records the request, zeroes the counter and stamps
 * the time, so either one restarts the count and the gap together. Counter and timestamp live in
 * the user defaults, while the identifier and the preset key are held only in memory, so setup has
 * to run before events are counted.
 */
#include "platform/Hollin/RT.h"

#include <algorithm>

#include "platform/Hollin/Preset.h"
#include "platform/device/Device.h"
#include "platform/foundation/UserDefaults.h"

namespace hollin {
namespace {

constexpr const char* kPositiveEventsKey = "Hollin.RT.positiveEvents";
constexpr const char* kLastPromptTimeKey = "Hollin.RT.lastPromptTime";
constexpr double kSecondsPerDay = 24 * 3600;

double gapDays(const std::string& presetKey) {
  if (presetKey.empty()) return RT::kDefaultGapDays;
  nlohmann::json preset = Preset::named(presetKey, false);
  return preset.is_number() ? preset.get<double>() : RT::kDefaultGapDays;
}

}  // namespace

RT& RT::shared() {
  static RT rt;
  return rt;
}

void RT::setup(std::string appID, std::string gapDaysPresetKey) {
  std::lock_guard lock(mutex_);
  appID_ = std::move(appID);
  gapDaysPresetKey_ = std::move(gapDaysPresetKey);
}

void RT::countPositiveEvent() {
  std::lock_guard lock(mutex_);
  auto defaults = foundation::UserDefaults::standard();
  // The count is capped at 3, so events during the gap keep it full and the first one after the
  // gap prompts at once.
  std::int64_t events = std::min(defaults->integerForKey(kPositiveEventsKey) + 1, kPositiveEventsForPrompt);
  defaults->setInteger(events, kPositiveEventsKey);
  if (events < kPositiveEventsForPrompt) return;
  double now = device::Device::current().clock().secondsSince1970();
  double sinceLastPrompt = now - defaults->doubleForKey(kLastPromptTimeKey);
  // Strictly less: with a gap of 2 days, exactly 172800 seconds is already enough.
  if (sinceLastPrompt < gapDays(gapDaysPresetKey_) * kSecondsPerDay) return;
  prompt(appID_, "positive-events");
}

void RT::requestReview(std::optional<std::string> appID, std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    prompt(appID.value_or(appID_), "request");
  }
  // Runs after the lock is released, so the completion may call back into RT without deadlocking
  // on the non-recursive mutex.
  if (completion) completion();
}

void RT::prompt(const std::string& appID, const char* trigger) {
  device::Device& device = device::Device::current();
  device.record("review-request", {{"appID", appID}, {"trigger", trigger}});
  auto defaults = foundation::UserDefaults::standard();
  defaults->setInteger(0, kPositiveEventsKey);
  defaults->setDouble(device.clock().secondsSince1970(), kLastPromptTimeKey);
}

}  // namespace hollin
