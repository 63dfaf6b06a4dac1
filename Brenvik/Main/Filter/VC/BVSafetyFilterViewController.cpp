/*
 * Builds one switch row per key in kSafetyListKeys. The constructor turns the constant row table
 * into parallel vectors, looking up texts and images once, and cellForRowAt reads all of them at
 * the same index. A switch starts from the value stored under the row's key; flipping it hands
 * that key to switchList along with the safety blocker's kind.
 */
#include "Brenvik/Main/Filter/VC/BVSafetyFilterViewController.h"

#include <array>

#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

// Texts are localisation keys. Rows pair with kSafetyListKeys by position, so reordering one
// without the other would put a title beside the wrong list's switch.
struct SafetyRow {
  const char* title;
  const char* detail;
  const char* icon;
};

// In the order of the safety lists. The second row shares the first one's description.
constexpr std::array<SafetyRow, kSafetyListKeys.size()> kSafetyRows = {{
    {"安全上网", "安全上网描述", "Filter_SafeBroswsing"},
    {"绕过反广告拦截", "安全上网描述", "Filter_Bypass"},
    {"屏蔽挖矿", "屏蔽挖矿描述", "Filter_Mining"},
}};

}  // namespace

BVSafetyFilterViewController::BVSafetyFilterViewController() : SwitchRowsViewController("安全过滤器", {10, 0, 30, 0}) {
  // Each pass adds one entry to all four vectors, which keeps their indices in step.
  for (size_t row = 0; row < kSafetyRows.size(); ++row) {
    titlesForRow_.push_back(hollin::__(kSafetyRows[row].title));
    rowRuleKeys_.emplace_back(kSafetyListKeys[row]);
    detailsForRow_.push_back(hollin::__(kSafetyRows[row].detail));
    rowIcons_.push_back(ui::Image::named(kSafetyRows[row].icon));
  }
}

int BVSafetyFilterViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(titlesForRow_.size());
}

std::shared_ptr<ui::TableViewCell> BVSafetyFilterViewController::cellForRowAt(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  std::shared_ptr<BVSpecialLangTableViewCell> cell = dequeueRow(tableView, indexPath);
  if (auto top = cell->mainTitleTopConstraint.lock()) top->setConstant(5);
  if (auto bottom = cell->subTitleBottomConstraint.lock()) bottom->setConstant(-5);
  if (auto height = cell->iconImageHeightConstraint.lock()) height->setConstant(32);
  if (auto icon = cell->iconImageView.lock()) icon->setImage(rowIcons_[row]);
  if (auto title = cell->mainTitleLabel.lock()) title->setText(titlesForRow_[row]);
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  // Without a store, or with nothing stored under the key, the switch shows off.
  if (auto control = cell->switchButton.lock()) control->setOn(store && store->getBoolForKey(rowRuleKeys_[row], false));
  if (auto subtitle = cell->subTitleLabel.lock()) subtitle->setText(detailsForRow_[row]);
  // The handler holds its own copy of the key and does not refer to this controller.
  cell->setSwitchValueChangedHandler(
      [key = rowRuleKeys_[row]](bool isOn) { switchList(key, isOn, BlockExtenionType::safety); });
  return cell;
}

}  // namespace brenvik
