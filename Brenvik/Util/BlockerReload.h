#pragma once

#include <memory>
#include <optional>

#include "Brenvik/Util/BlockExtenionType.h"
#include "platform/foundation/Error.h"

namespace jgprogresshud {
class ProgressHUD;
}

namespace brenvik {

enum class RebuildError;

// Asks Safari to reload the kind's content blocker, with a progress display ("Safari正在处理规则")
// over the top screen. The request goes out after 1.0 s from a global queue; the result shows on
// the main queue, and the display goes away 1.5 s later. When the rebuild just before this reload
// wrote nothing, the result is that failure, whatever Safari answers. Main thread.
void reloadWithProgress(BlockExtenionType kind);

// The reload request; the completion hops to the main queue to show the result. `rebuildError`,
// when set, is shown in place of Safari's answer.
void reloadBlockerExtension(BlockExtenionType kind, std::shared_ptr<jgprogresshud::ProgressHUD> hud,
                            std::optional<foundation::Error> rebuildError = std::nullopt);

// The error text with the error indicator, or "处理完成" with the success indicator (then the
// rating prompt counts a positive event and a safety reload posts "BlockFilterChangedNotification");
// a haptic signal either way, and the display is dismissed after 1.5 s. Main queue.
void showReloadResult(const std::optional<foundation::Error>& error,
                      const std::shared_ptr<jgprogresshud::ProgressHUD>& hud, BlockExtenionType kind);

// How long a reload waits before it asks Safari.
inline constexpr double kReloadRequestDelay = 1.0;

// The progress display a reload shows at once: "Safari正在处理规则" over the top screen.
std::shared_ptr<jgprogresshud::ProgressHUD> showReloadProgress();

// The display a failed rebuild ends in (kRebuildFailedText with the error indicator and signal,
// dismissed after 1.5 s), for rule changes that failed before anything was rebuilt. Main thread.
void showRebuildFailedDisplay();

// The error a failed rebuild is reported with.
inline constexpr const char* kRebuildErrorDomain = "BrenvikRuleMergeErrorDomain";
inline constexpr const char* kRebuildFailedText = "规则更新失败";
foundation::Error rebuildFailure(RebuildError error);

}  // namespace brenvik
