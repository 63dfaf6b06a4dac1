#include "Brenvik/Util/ReloadAllBlockers.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Brenvik/Util/BlockExtenionType.h"
#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/RuleMerge.h"
#include "platform/JGProgressHUD/ProgressHUD.h"
#include "platform/dispatch/Queue.h"
#include "platform/safari/SFSiftwellManager.h"

namespace brenvik {
namespace {

using Errors = std::array<std::optional<foundation::Error>, kAllBlockerKinds.size()>;

// Gathers the answers of the reloads from whichever threads Safari answers on; the last one shows
// the result on the main queue.
class ReloadAnswers {
 public:
  ReloadAnswers(std::shared_ptr<jgprogresshud::ProgressHUD> hud, Errors rebuildErrors)
      : hud_(std::move(hud)), errors_(std::move(rebuildErrors)) {}

  void answer(size_t kindIndex, std::optional<foundation::Error> error) {
    std::lock_guard lock(mutex_);
    // A failed rebuild outweighs Safari's answer, as in a single reload.
    if (!errors_[kindIndex]) errors_[kindIndex] = std::move(error);
    if (--remaining_ > 0) return;
    std::optional<foundation::Error> first;
    for (const std::optional<foundation::Error>& candidate : errors_) {
      if (candidate) {
        first = candidate;
        break;
      }
    }
    // The safety blocker is among those reloaded, so a success announces its change.
    dispatch::Queue::main()->async([hud = hud_, first] { showReloadResult(first, hud, BlockExtenionType::safety); });
  }

 private:
  std::mutex mutex_;
  const std::shared_ptr<jgprogresshud::ProgressHUD> hud_;
  Errors errors_;                               // requires mutex_
  size_t remaining_ = kAllBlockerKinds.size();  // requires mutex_
};

}  // namespace

void rebuildAndReloadAllBlockers() {
  for (BlockExtenionType kind : kAllBlockerKinds) rebuildBlockerRules(kind);
  std::shared_ptr<jgprogresshud::ProgressHUD> hud = showReloadProgress();

  Errors rebuildErrors;
  for (size_t i = 0; i < kAllBlockerKinds.size(); ++i) {
    if (std::optional<RebuildError> failed = takeRebuildError(kAllBlockerKinds[i])) {
      rebuildErrors[i] = rebuildFailure(*failed);
    }
  }
  auto answers = std::make_shared<ReloadAnswers>(std::move(hud), std::move(rebuildErrors));
  dispatch::Queue::global()->asyncAfter(kReloadRequestDelay, [answers] {
    for (size_t i = 0; i < kAllBlockerKinds.size(); ++i) {
      safari::SFSiftwellManager::reloadSiftwell(
          std::string(extensionBundleIdentifier(kAllBlockerKinds[i])),
          [answers, i](std::optional<foundation::Error> error) { answers->answer(i, std::move(error)); });
    }
  });
}

}  // namespace brenvik
