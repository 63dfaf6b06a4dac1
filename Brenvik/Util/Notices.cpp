#include "Brenvik/Util/Notices.h"

#include <memory>

#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/mmkv/MMKV.h"
#include "platform/ui/AlertController.h"

namespace brenvik {
namespace {

// The guides that cover the whole screen (the activation guide and the tag-blocking guide), each a
// screen of its own, recognised by its class name.
bool isGuide(const ui::ViewController& controller) {
  const std::string name = controller.typeName();
  return name == "BVGuidanceViewController" || name == "BVTagGuideViewController";
}

// The alert counts as shown once a person has answered it: a guide presented over it hides it
// until the guide goes, and a run may end before then.
void recordRecommendationAnswered() {
  if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setBool(true, kHasTurnOnRecommendPushedKey);
}

void acceptRecommendedSettings() {
  recordRecommendationAnswered();
  if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setBool(true, "block_Chinese");
  rebuildBlockerRules(BlockExtenionType::region);
  reloadWithProgress(BlockExtenionType::region);
}

}  // namespace

void showInfoAlert(const std::string& message) {
  auto alert = std::make_shared<ui::AlertController>(hollin::__("提示"), hollin::__(message),
                                                     ui::AlertControllerStyle::alert);
  alert->addAction(std::make_shared<ui::AlertAction>(hollin::__("好的"), ui::AlertActionStyle::defaultStyle));
  hollin::Util::topViewController()->present(alert, true);
}

void showRequiresIOS15Alert() { showInfoAlert("需要iOS15及以上的系统版本才能使用此功能"); }

void showEnableTagBlockingAlert() { showInfoAlert("需要先启用标记拦截功能才能正常使用此功能"); }

void presentRecommendedSettingsAlert() {
  auto alert = std::make_shared<ui::AlertController>(
      hollin::__("提示"), hollin::__("是否想要启用推荐的拦截设置"), ui::AlertControllerStyle::alert);
  alert->addAction(std::make_shared<ui::AlertAction>(hollin::__("退下"), ui::AlertActionStyle::cancel,
                                                     [](ui::AlertAction&) { recordRecommendationAnswered(); }));
  alert->addAction(std::make_shared<ui::AlertAction>(hollin::__("好的"), ui::AlertActionStyle::destructive,
                                                     [](ui::AlertAction&) { acceptRecommendedSettings(); }));

  std::shared_ptr<ui::ViewController> top = hollin::Util::topViewController();
  if (isGuide(*top)) return;
  if (hollin::Util::countryCode() != "CN") return;
  top->present(alert, true);
}

}  // namespace brenvik
