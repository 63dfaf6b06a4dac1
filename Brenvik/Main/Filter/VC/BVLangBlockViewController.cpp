/*
 * Shows the regional lists as switch rows and turns a flipped switch into a rebuild of the region
 * blocker. The constructor fills keys, titles and icons side by side, and from then on a row
 * number is the index into all three. Drawing a row reads its switch and rule count from the
 * store, and the row's handler leads back through toggle to the base class's switchList.
 */
#include "Brenvik/Main/Filter/VC/BVLangBlockViewController.h"

#include <array>
#include <cmath>

#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Main/Stat/Track/Track.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/foundation/Format.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

// Row titles, in the order of the language lists.
constexpr std::array<const char*, kLanguageListKeys.size()> kLanguageTitles = {
    "拦截阿拉伯语广告", "拦截保加利亚语广告", "拦截中文广告",     "拦截捷克语广告",     "拦截丹麦语广告",
    "拦截荷兰语广告",   "拦截爱沙尼亚语广告", "拦截芬兰语广告",   "拦截法语广告",       "拦截德语广告",
    "拦截希腊语广告",   "拦截希伯来语广告",   "拦截匈牙利语广告", "拦截冰岛语广告",     "拦截印度尼西亚语广告",
    "拦截意大利语广告", "拦截日语广告",       "拦截韩语广告",     "拦截拉脱维亚语广告", "拦截立宛陶语广告",
    "拦截挪威语广告",   "拦截波斯语广告",     "拦截波兰语广告",   "拦截罗马尼亚语广告", "拦截俄语广告",
    "拦截西班牙语广告", "拦截瑞典语广告",     "拦截土耳其语广告", "拦截越南语广告",
};

// "block_German" shows the image "German".
std::string iconName(std::string_view key) { return std::string(key.substr(std::string_view("block_").size())); }

}  // namespace

// Converting a float that long long cannot hold is undefined in C++, so NaN, infinities and
// magnitudes from 1e15 up become 0 before the cast. 12.9 gives 12.
long long wholeRuleCount(float count) {
  return std::isfinite(count) && std::fabs(count) < 1e15f ? static_cast<long long>(count) : 0;
}

BVLangBlockViewController::BVLangBlockViewController() : SwitchRowsViewController("特定语言过滤器", {0, 0, 30, 0}) {
  // Titles are matched to keys by position. The title array takes its size from the key list, so a
  // key added without a title compiles and leaves a null pointer at the end.
  for (size_t row = 0; row < kLanguageListKeys.size(); ++row) {
    rowRuleKeys_.emplace_back(kLanguageListKeys[row]);
    titlesForRow_.push_back(hollin::__(kLanguageTitles[row]));
    iconForRow_.push_back(ui::Image::named(iconName(kLanguageListKeys[row])));
  }
}

void BVLangBlockViewController::viewDidLoad() {
  SwitchRowsViewController::viewDidLoad();
  Track::trackPage(TrackPage::specialLanguage, true);
}

void BVLangBlockViewController::viewDidDisappear(bool animated) {
  SwitchRowsViewController::viewDidDisappear(animated);
  Track::trackPage(TrackPage::specialLanguage, false);
}

int BVLangBlockViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(titlesForRow_.size());
}

std::string BVLangBlockViewController::titleForHeaderInSection(ui::TableView&, int) {
  return hollin::__("如果你居住在下列国家或地区之一，启用对应的规则可以提升广告拦截性能。");
}

std::shared_ptr<ui::TableViewCell> BVLangBlockViewController::cellForRowAt(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  std::shared_ptr<BVSpecialLangTableViewCell> cell = dequeueRow(tableView, indexPath);
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  const std::string& key = rowRuleKeys_[row];
  if (auto icon = cell->iconImageView.lock()) icon->setImage(iconForRow_[row]);
  if (auto title = cell->mainTitleLabel.lock()) title->setText(titlesForRow_[row]);
  // Without a store the row still draws, switched off and with a count of 0.
  if (auto control = cell->switchButton.lock()) control->setOn(store && store->getBoolForKey(key, false));
  if (auto subtitle = cell->subTitleLabel.lock()) {
    // The count is kept under a name made from the list's file name: "block_Korea" is read from
    // "block_Korea.json_count".
    const float count = store ? store->getFloatForKey(ruleCountKey(listFileName(key)), 0) : 0;
    subtitle->setText(foundation::format(hollin::__("拦截规则的数量"), {wholeRuleCount(count)}));
  }
  // The cell keeps this handler, so a strong pointer would tie the controller to its own table's
  // cells. Drawing sets the handler anew, so a reused cell switches the row it shows now.
  std::weak_ptr<BVLangBlockViewController> weakSelf = self<BVLangBlockViewController>();
  cell->setSwitchValueChangedHandler([weakSelf, row](bool isOn) {
    if (auto strong = weakSelf.lock()) strong->toggle(row, isOn);
  });
  return cell;
}

// The event is sent for switching on and off alike, with the key as its label and no sign of the
// direction.
void BVLangBlockViewController::toggle(size_t row, bool isOn) {
  Track::sendPageEvent(TrackEvent::specialLangPage, rowRuleKeys_[row]);
  switchList(rowRuleKeys_[row], isOn, BlockExtenionType::region);
}

}  // namespace brenvik
