/*
 * Builds and styles a Settings row and computes the outline it is clipped to. A registration at
 * namespace scope ties the layout's name to a builder, and nib() looks the layout up by that same
 * name. The builder stores the label and the line in the cell, where awakeFromNib() finds them to
 * colour them.
 */
#include "Brenvik/Main/Setting/View/MPSettingViewCell.h"

#include <vector>

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"

namespace brenvik {
namespace {

constexpr double kSideMargin = 12;
constexpr double kCornerRadius = 10;

const ui::NibRegistration kSettingCellLayout(kSettingCellIdentifier, [](ui::ViewController*) {
  auto cell = std::make_shared<MPSettingViewCell>();
  auto title = std::make_shared<ui::Label>();
  title->setFont(ui::Font::systemFont(16));
  auto line = std::make_shared<ui::View>();
  hollin::addSubviews(*cell->contentView(), {title, line});
  title->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().equalToSuperview().offset(20);
    make.right().equalToSuperview().offset(-20);
    make.centerY().equalToSuperview();
  });
  line->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().equalToSuperview().offset(20);
    make.right().bottom().equalToSuperview();
    make.height().equalTo(0.5);
  });
  // The cell holds both views weakly, so it is their place in the content view that keeps them
  // alive once this builder returns.
  cell->title = title;
  cell->dividedLine = line;
  return std::vector<std::shared_ptr<ui::View>>{cell};
});

}  // namespace

std::shared_ptr<ui::Nib> MPSettingViewCell::nib() { return ui::Nib::named(kSettingCellIdentifier); }

void MPSettingViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  setBackgroundColor(hollin::Util::getColor(ui::Color::whiteColor(), hollin::UIColor(0x121212, 1.0)));
  if (auto label = title.lock()) label->setTextColor(ThemeColors::since13(ThemeColors::text(), 0x0A2340));
  if (auto line = dividedLine.lock()) {
    line->setBackgroundColor(hollin::Util::getColor(hollin::UIColor(0xE4E5E6, 1.0), hollin::UIColor(0x232425, 1.0)));
  }
}

// Expects the full-width frame: x 0 and width 375 become x 12 and width 351. Passing an already
// inset frame back in would narrow it by another 24.
void MPSettingViewCell::setFrame(ui::Rect frame) {
  frame.origin.x += kSideMargin;
  frame.size.width -= 2 * kSideMargin;
  ui::TableViewCell::setFrame(frame);
}

std::optional<ui::BezierPath> settingRowOutline(ui::Rect bounds, int row, int rowsInSection) {
  const ui::Size radii{kCornerRadius, kCornerRadius};
  // Counts of 0 and 1 both end here, so below this line the first and the last row are different
  // rows.
  if (rowsInSection < 2) return ui::BezierPath::roundedRect(bounds.insetBy(0, 2), kCornerRadius);
  if (row == 0) {
    return ui::BezierPath::roundedRect(bounds.offsetBy(0, 1), ui::kMinXMinYCorner | ui::kMaxXMinYCorner, radii);
  }
  if (row == rowsInSection - 1) {
    // For bounds from y 0 to 50 the last row's outline covers 0 to 49, while the first row's is
    // moved rather than shortened and covers 1 to 51.
    ui::Rect shortened{bounds.origin, {bounds.width(), bounds.height() - 1}};
    return ui::BezierPath::roundedRect(shortened, ui::kMinXMaxYCorner | ui::kMaxXMaxYCorner, radii);
  }
  return std::nullopt;
}

}  // namespace brenvik
