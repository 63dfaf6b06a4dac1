#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Brenvik/Main/Home/VC/BVListDataManager.h"
#include "Brenvik/Main/Home/View/BVHomeTopView.h"
#include "Brenvik/Main/ScopedObserver.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "Brenvik/Util/BlockExtenionType.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvik {

// The Home tab: the header with its two counters above a grid of eight switch cards, one per
// feature list. Switching a card stores the list's switch, rebuilds and reloads the blocker that
// holds the list, reports a click, and refreshes the counters a second later. On appearing it
// offers the recommended settings until they have been offered once.
class BVHomeViewController : public BaseViewController,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
 public:
  // Takes the tile models built at launch (BVListDataManager).
  BVHomeViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::lightContent; }

  int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
  void didSelectItemAt(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

  // Fills both counters from the settings store.
  void updateCounters();
  // Reloads the grid on the main queue.
  void reloadCollectionView();

  const std::shared_ptr<BVHomeTopView>& topView();
  const std::shared_ptr<ui::CollectionView>& thumbnailCollectionView();

 private:
  const std::shared_ptr<ui::CollectionViewFlowLayout>& thumbnailLayout();
  void setupViews();
  void tileSwitched(size_t row, bool isOn);

  std::vector<std::shared_ptr<const BVHomeSwitchModel>> switchModels_;
  std::shared_ptr<BVHomeTopView> topView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> thumbnailLayout_;
  std::shared_ptr<ui::CollectionView> thumbnailCollectionView_;
  std::array<std::string_view, kHomeTiles.size()> rowRuleKeys_;
  ScopedObserver switcherChanged_;
};

// The blocker whose lists include `listKey`; nothing for a key of no blocker.
std::optional<BlockExtenionType> blockerKindOfListKey(std::string_view listKey);

// A rule count as the counter shows it: up to 1000 in full, above that in thousands ("12K+").
std::string ruleCountText(long long count);

}  // namespace brenvik
