/*
 * Turns the constant tile table into the shared list of card models, translating texts and loading
 * images as it goes.
 */
#include "Brenvik/Main/Home/VC/BVListDataManager.h"

#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {

BVListDataManager& BVListDataManager::shared() {
  static BVListDataManager manager;
  return manager;
}

void BVListDataManager::buildSwitchModels() {
  // The new list is filled aside and moved in whole. Texts are fixed here, so a language change
  // needs another call.
  std::vector<std::shared_ptr<const BVHomeSwitchModel>> models;
  for (const HomeTile& tile : kHomeTiles) {
    models.push_back(std::make_shared<const BVHomeSwitchModel>(
        hollin::__(tile.title), hollin::__(tile.subTitle), ui::Image::named(tile.bgImage),
        ui::Image::named(tile.iconImage), hollin::UIColor(tile.switchTint, 1.0),
        hollin::UIColor(tile.switchShadow, 1.0).withAlphaComponent(0.5)));
  }
  switchModels_ = std::move(models);
}

}  // namespace brenvik
