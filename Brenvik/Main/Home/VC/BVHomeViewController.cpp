/*
 * Shows a header with two counters above a grid of switch cards and carries each switch through to
 * the blocker rules. A card's row number links its model with its list key, so both sequences must
 * keep the same order. Switching a card stores the value, rebuilds and reloads the blocker that
 * owns the key, and schedules a counter refresh. Changes announced by notification come back as a
 * grid reload, in which the cells read their state from the store again.
 */
#include "Brenvik/Main/Home/VC/BVHomeViewController.h"

#include <algorithm>

#include "Brenvik/Main/Home/View/BVSwiftIPadCollectionViewCell.h"
#include "Brenvik/Main/Home/View/BVSwitchCollectionViewCell.h"
#include "Brenvik/Main/Stat/Track/Track.h"
#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/Notices.h"
#include "Brenvik/Util/Notifications.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/ThemeColors.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Format.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

constexpr const char* kPhoneCellIdentifier = "cell";
constexpr const char* kIPadCellIdentifier = "ipadcell";
constexpr double kCounterRefreshDelay = 1.0;

std::string onOffWord(bool isOn) { return hollin::__(isOn ? "开" : "关"); }

}  // namespace

// Tries the kinds in the order of kAllBlockerKinds, so a key listed under two kinds would go to
// the earlier one.
std::optional<BlockExtenionType> blockerKindOfListKey(std::string_view listKey) {
  for (BlockExtenionType kind : kAllBlockerKinds) {
    std::span<const std::string_view> keys = listKeys(kind);
    if (std::find(keys.begin(), keys.end(), listKey) != keys.end()) return kind;
  }
  return std::nullopt;
}

// Division drops the remainder: 1000 stays "1000", 1001 and 1999 both become "1K+", and 12999
// becomes "12K+".
std::string ruleCountText(long long count) {
  if (count <= 1000) return std::to_string(count);
  return std::to_string(count / 1000) + "K+";
}

// The row keys are views, not copies, so the text behind kHomeTiles must outlive this controller.
// Row n here has to mean the same list as switchModels_[n].
BVHomeViewController::BVHomeViewController() : switchModels_(BVListDataManager::shared().switchModels()) {
  std::transform(kHomeTiles.begin(), kHomeTiles.end(), rowRuleKeys_.begin(),
                 [](const HomeTile& tile) { return tile.listKey; });
}

void BVHomeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Has to precede the constraints, which refer to the superview and to the header.
  setupViews();
  topView()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().left().right().equalToSuperview();
    // Width divided by the ratio gives the height, so a smaller ratio means a taller header: 390
    // wide with a notch gives 390 / 1.4, about 279, while 375 without one gives 375 / 1.7, about
    // 221.
    double ratio = hollin::Util::isIPad() ? 2.5 : hollin::Util::hasTopNotch() ? 1.4 : 1.7;
    make.height().equalTo(topView()->widthAnchor()).dividedBy(ratio);
  });
  thumbnailCollectionView()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(topView()->bottomAnchor()).offset(10);
    make.left().right().bottom().equalToSuperview();
  });
  updateCounters();
  Track::trackPage(TrackPage::home, true);
}

void BVHomeViewController::setupViews() {
  hollin::addSubviews(*view(), {topView(), thumbnailCollectionView()});
  std::weak_ptr<BVHomeViewController> weakSelf = self<BVHomeViewController>();
  switcherChanged_ = ScopedObserver(kBlockExtSwitcherChangedNotification, [weakSelf](const auto&) {
    if (auto strong = weakSelf.lock()) strong->reloadCollectionView();
  });
}

void BVHomeViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Settings may have changed while another screen was showing, so the counters are read again on
  // each appearance.
  updateCounters();
}

void BVHomeViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  // A missing store counts as "not offered yet". The flag is only read here, not set.
  if (!store || !store->getBoolForKey(kHasTurnOnRecommendPushedKey, false)) presentRecommendedSettingsAlert();
}

const std::shared_ptr<BVHomeTopView>& BVHomeViewController::topView() {
  if (!topView_) topView_ = std::make_shared<BVHomeTopView>();
  return topView_;
}

// The item size is taken from the view's width at the first call and kept with the layout, so that
// width should be known by then.
const std::shared_ptr<ui::CollectionViewFlowLayout>& BVHomeViewController::thumbnailLayout() {
  if (!thumbnailLayout_) {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->scrollDirection = ui::ScrollDirection::vertical;
    layout->sectionInset = {3, 16, 8, 16};
    layout->minimumLineSpacing = 16;
    layout->minimumInteritemSpacing = 8;
    const double width = view()->frame().width();
    if (hollin::Util::isIPad()) {
      // The 32 is the two side insets of 16, which leaves one full-width card per row.
      layout->itemSize = {width - 32, 100};
    } else {
      // The 40 is two insets of 16 plus the gap of 8 between two cards. A width of 390 gives cards
      // 175 wide and 175 / 1.6, about 109, high.
      const double cardWidth = (width - 40) / 2;
      layout->itemSize = {cardWidth, cardWidth / 1.6};
    }
    thumbnailLayout_ = std::move(layout);
  }
  return thumbnailLayout_;
}

const std::shared_ptr<ui::CollectionView>& BVHomeViewController::thumbnailCollectionView() {
  if (!thumbnailCollectionView_) {
    auto grid = std::make_shared<ui::CollectionView>(ui::Rect{}, thumbnailLayout());
    grid->setBackgroundColor(device::systemVersionAtLeast("13.0") ? ThemeColors::background() : hollin::UIColor(0xFFFFFF, 1.0));
    std::shared_ptr<BVHomeViewController> strong = self<BVHomeViewController>();
    grid->setDataSource(strong);
    grid->setDelegate(strong);
    grid->setAlwaysBounceVertical(true);
    grid->setShowsVerticalScrollIndicator(false);
    grid->setShowsHorizontalScrollIndicator(false);
    // Starts from the grid's current insets so that only the bottom changes. With safe areas of 47
    // at the top and 34 at the bottom it becomes 81.
    ui::EdgeInsets inset = grid->contentInset();
    const ui::EdgeInsets safeArea = hollin::Util::safeAreaInsets();
    inset.bottom = safeArea.bottom + safeArea.top;
    grid->setContentInset(inset);
    // Both cells are registered on every device; cellForItemAt() picks one by identifier, and an
    // identifier must be registered before it is dequeued.
    grid->registerNib(BVSwitchCollectionViewCell::nib(), kPhoneCellIdentifier);
    grid->registerNib(BVSwiftIPadCollectionViewCell::nib(), kIPadCellIdentifier);
    thumbnailCollectionView_ = std::move(grid);
  }
  return thumbnailCollectionView_;
}

// Counts models rather than keys, which is why the code that looks up a row's key checks the range
// first.
int BVHomeViewController::numberOfItemsInSection(ui::CollectionView&, int) {
  return static_cast<int>(switchModels_.size());
}

std::shared_ptr<ui::CollectionViewCell> BVHomeViewController::cellForItemAt(ui::CollectionView& collectionView,
                                                                           const ui::IndexPath& indexPath) {
  const char* identifier = hollin::Util::isIPad() ? kIPadCellIdentifier : kPhoneCellIdentifier;
  // Both registered cell types must derive from BVHomeSwitchCell, since the result is used without
  // a null check.
  auto cell = std::dynamic_pointer_cast<BVHomeSwitchCell>(collectionView.dequeueReusableCell(identifier, indexPath));
  const size_t row = static_cast<size_t>(indexPath.item());
  cell->setModel(switchModels_[row]);

  // Stays off when the store is missing, the key was never saved or the row has no key.
  bool isOn = false;
  if (std::shared_ptr<mmkv::MMKV> store = UD::store(); store && row < rowRuleKeys_.size()) {
    isOn = store->getBoolForKey(std::string(rowRuleKeys_[row]), false);
  }
  if (auto control = cell->cardSwitch()) control->setOn(isOn);
  if (auto label = cell->onOffWordLabel()) label->setText(onOffWord(isOn));

  std::weak_ptr<BVHomeViewController> weakSelf = self<BVHomeViewController>();
  // The cell keeps this handler, so a strong capture of the cell would form a cycle. The row is
  // captured by value; a reused cell therefore needs a new handler each time, or it would switch
  // its former row's list.
  std::weak_ptr<BVHomeSwitchCell> weakCell = cell;
  cell->setSwitchValueChangedHandler([weakSelf, weakCell, row](bool isOn) {
    if (auto switched = weakCell.lock()) {
      if (auto label = switched->onOffWordLabel()) label->setText(onOffWord(isOn));
    }
    if (auto strong = weakSelf.lock()) strong->tileSwitched(row, isOn);
  });
  return cell;
}

// The order matters: the value is stored first because the rebuild receives only the blocker's
// kind, not the new state, and the reload comes after the rules are rebuilt. A key that belongs to
// no blocker is still stored and reported.
void BVHomeViewController::tileSwitched(size_t row, bool isOn) {
  if (row >= rowRuleKeys_.size()) return;
  const std::string key(rowRuleKeys_[row]);
  if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setBool(isOn, key);
  // The list key, not the card's (translated) title, names the blocker.
  if (std::optional<BlockExtenionType> kind = blockerKindOfListKey(key)) {
    rebuildBlockerRules(*kind);
    reloadWithProgress(*kind);
  }
  Track::sendPageEvent(TrackEvent::homePage, key);
  std::weak_ptr<BVHomeViewController> weakSelf = self<BVHomeViewController>();
  // Does not hold the controller alive during the wait. Quick successive switches each schedule
  // their own refresh, which reads the values current when it runs.
  dispatch::Queue::main()->asyncAfter(kCounterRefreshDelay, [weakSelf] {
    if (auto strong = weakSelf.lock()) strong->updateCounters();
  });
}

// Tapping a card only clears its highlight; the switch on it does the work.
void BVHomeViewController::didSelectItemAt(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  collectionView.deselectItem(indexPath, true);
}

void BVHomeViewController::updateCounters() {
  // The custom list's state is added as a number beside the three counts: 3 filters, 1 language,
  // state 1 and 2 safety entries show as 7.
  const int filters = UD::enabledFilterCount() + UD::enabledLanguageCount() + UD::customListState() +
                      UD::enabledSafetyCount();
  const std::shared_ptr<BVHomeMonitorView>& monitor = topView()->monitorView();
  monitor->filtersDescLabel()->setText(foundation::format(hollin::__("过滤器开启的数量"), {filters}));
  // Only the rule total is shortened; the filter count above is shown in full.
  monitor->rulesDescLabel()->setText(
      foundation::format(hollin::__("规则生效的数量"), {ruleCountText(UD::totalRuleCount())}));
}

// The reload is queued even when the caller is already on the main queue, so the cells are not yet
// updated when this returns. If the controller is gone by then, nothing happens.
void BVHomeViewController::reloadCollectionView() {
  std::weak_ptr<BVHomeViewController> weakSelf = self<BVHomeViewController>();
  dispatch::Queue::main()->async([weakSelf] {
    if (auto strong = weakSelf.lock()) strong->thumbnailCollectionView()->reloadData();
  });
}

}  // namespace brenvik
