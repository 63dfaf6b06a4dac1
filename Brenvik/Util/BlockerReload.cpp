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

constexpr double kReloadDelay = 1.0;
constexpr double kDismissDelay = 1.5;

foundation::Error rebuildFailure(RebuildError error) {
  return foundation::Error{kRebuildErrorDomain, static_cast<long>(error) + 1, kRebuildFailedText};
}

}  // namespace

void reloadWithProgress(BlockExtenionType kind) {
  auto hud = std::make_shared<jgprogresshud::ProgressHUD>(jgprogresshud::Style::dark);
  hud->textLabel()->setText(hollin::__("Safari正在处理规则"));
  hud->show(hollin::Util::topViewController()->view(), true);

  std::optional<foundation::Error> rebuildError;
  if (std::optional<RebuildError> failed = takeRebuildError(kind)) rebuildError = rebuildFailure(*failed);
  dispatch::Queue::global()->asyncAfter(kReloadDelay, [kind, hud, rebuildError] {
    reloadBlockerExtension(kind, hud, rebuildError);
  });
}

void reloadBlockerExtension(BlockExtenionType kind, std::shared_ptr<jgprogresshud::ProgressHUD> hud,
                            std::optional<foundation::Error> rebuildError) {
  safari::SFSiftwellManager::reloadSiftwell(
      std::string(extensionBundleIdentifier(kind)),
      [kind, hud = std::move(hud), rebuildError](std::optional<foundation::Error> error) {
        dispatch::Queue::main()->async([kind, hud, error = rebuildError ? rebuildError : error] {
          showReloadResult(error, hud, kind);
        });
      });
}

void showReloadResult(const std::optional<foundation::Error>& error,
                      const std::shared_ptr<jgprogresshud::ProgressHUD>& hud, BlockExtenionType kind) {
  if (error) {
    hud->textLabel()->setText(hollin::__(error->localizedDescription));
    hud->setIndicatorView(std::make_shared<jgprogresshud::ErrorIndicatorView>());
    haptica::Haptic::notification(haptica::NotificationType::error).generate();
  } else {
    hud->textLabel()->setText(hollin::__("处理完成"));
    hud->setIndicatorView(std::make_shared<jgprogresshud::SuccessIndicatorView>());
    haptica::Haptic::notification(haptica::NotificationType::success).generate();
    hollin::RT::shared().countPositiveEvent();
    if (static_cast<int>(kind) > 4) {
      foundation::NotificationCenter::defaultCenter().post(kBlockFilterChangedNotification);
    }
  }
  hud->dismiss(kDismissDelay, true);
}

}  // namespace brenvik
