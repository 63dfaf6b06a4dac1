/*
 * Asks Safari to reload a blocker extension and shows the progress and outcome in a HUD.
 * reloadWithProgress puts up the HUD, picks up an error left by the rebuild and, after a delay,
 * calls reloadBlockerExtension, whose completion returns to the main queue for showReloadResult.
 * The same HUD passes through all the steps and is dismissed in the last. A rebuild error does not
 * stop the reload, but it replaces the reload's own result on screen.
 */
#include "Brenvik/Util/BlockerReload.h"

#include <string>

#include "Brenvik/Util/Notifications.h"
#include "Brenvik/Util/RuleMerge.h"
#include "platform/Haptica/Haptic.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/RT.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/JGProgressHUD/ProgressHUD.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/safari/SFSiftwellManager.h"
#include "platform/ui/ViewController.h"

namespace brenvik {
namespace {

constexpr double kDismissDelay = 1.5;

}  // namespace

foundation::Error rebuildFailure(RebuildError error) {
  // Shifted by one to keep code 0 free for showRebuildFailedDisplay: an enumerator of value 0 is
  // reported as code 1.
  return foundation::Error{kRebuildErrorDomain, static_cast<long>(error) + 1, kRebuildFailedText};
}

// Touches the view hierarchy, so call it on the main thread with a view controller on screen. The
// caller must pass the HUD on to showReloadResult, which takes it down.
std::shared_ptr<jgprogresshud::ProgressHUD> showReloadProgress() {
  auto hud = std::make_shared<jgprogresshud::ProgressHUD>(jgprogresshud::Style::dark);
  hud->textLabel()->setText(hollin::__("Safari正在处理规则"));
  hud->show(hollin::Util::topViewController()->view(), true);
  return hud;
}

void showRebuildFailedDisplay() {
  auto hud = std::make_shared<jgprogresshud::ProgressHUD>(jgprogresshud::Style::dark);
  hud->show(hollin::Util::topViewController()->view(), true);
  // Code 0: nothing was rebuilt. The kind matters only on success.
  showReloadResult(foundation::Error{kRebuildErrorDomain, 0, kRebuildFailedText}, hud, BlockExtenionType::custom);
}

void reloadWithProgress(BlockExtenionType kind) {
  std::shared_ptr<jgprogresshud::ProgressHUD> hud = showReloadProgress();

  std::optional<foundation::Error> rebuildError;
  // Read before the delay and carried in the closure, so the result shown belongs to the rebuild
  // that led to this reload.
  if (std::optional<RebuildError> failed = takeRebuildError(kind)) rebuildError = rebuildFailure(*failed);
  dispatch::Queue::global()->asyncAfter(kReloadRequestDelay, [kind, hud, rebuildError] {
    reloadBlockerExtension(kind, hud, rebuildError);
  });
}

void reloadBlockerExtension(BlockExtenionType kind, std::shared_ptr<jgprogresshud::ProgressHUD> hud,
                            std::optional<foundation::Error> rebuildError) {
  safari::SFSiftwellManager::reloadSiftwell(
      std::string(extensionBundleIdentifier(kind)),
      [kind, hud = std::move(hud), rebuildError](std::optional<foundation::Error> error) {
        // Updating the HUD is UI work and belongs on the main queue. The captured shared pointer
        // keeps the HUD alive until then.
        dispatch::Queue::main()->async([kind, hud, error = rebuildError ? rebuildError : error] {
          showReloadResult(error, hud, kind);
        });
      });
}

void showReloadResult(const std::optional<foundation::Error>& error,
                      const std::shared_ptr<jgprogresshud::ProgressHUD>& hud, BlockExtenionType kind) {
  if (error) {
    // The description is used as a localization key, so the error text itself should be one that
    // can be looked up.
    hud->textLabel()->setText(hollin::__(error->localizedDescription));
    hud->setIndicatorView(std::make_shared<jgprogresshud::ErrorIndicatorView>());
    haptica::Haptic::notification(haptica::NotificationType::error).generate();
  } else {
    hud->textLabel()->setText(hollin::__("处理完成"));
    hud->setIndicatorView(std::make_shared<jgprogresshud::SuccessIndicatorView>());
    haptica::Haptic::notification(haptica::NotificationType::success).generate();
    hollin::RT::shared().countPositiveEvent();
    // Raw values run from 0 to 5, so only `safety` posts the notification, and only after a
    // success.
    if (static_cast<int>(kind) > 4) {
      foundation::NotificationCenter::defaultCenter().post(kBlockFilterChangedNotification);
    }
  }
  // Runs on both paths, leaving the outcome readable for a moment before the HUD goes.
  hud->dismiss(kDismissDelay, true);
}

}  // namespace brenvik
