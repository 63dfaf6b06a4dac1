/*
 * Gathers steps that the Filter screens share: reaching a navigation controller that may be
 * absent, and carrying a flipped switch through storage, rebuild and reload.
 */
#include "Brenvik/Main/Filter/VC/FilterScreens.h"

#include <limits>

#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/UD.h"
#include "platform/mmkv/MMKV.h"
#include "platform/ui/NavigationController.h"

namespace brenvik {

void setNavigationBarShown(ui::ViewController& screen, bool shown) {
  if (auto navigation = screen.navigationController()) navigation->setNavigationBarHidden(!shown);
}

void pushFrom(ui::ViewController& screen, std::shared_ptr<ui::ViewController> next) {
  if (auto navigation = screen.navigationController()) navigation->pushViewController(std::move(next), true);
}

void switchList(const std::string& key, bool isOn, BlockExtenionType kind) {
  // The rebuild receives only the blocker's kind, so the new value has to be stored before it
  // starts.
  if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setBool(isOn, key);
  rebuildBlockerRules(kind);
  reloadWithProgress(kind);
}

std::shared_ptr<ui::View> minimalHeaderView() {
  // For double, min() is the smallest positive normal value, about 2.2e-308, and not a negative
  // number.
  return std::make_shared<ui::View>(ui::Rect{0, 0, 0, std::numeric_limits<double>::min()});
}

}  // namespace brenvik
