/*
 * Shows the featured apps as a table that does not scroll and opens an app's store page on a tap.
 * The table is built in a later turn of the main queue and takes its colour, row height, corner
 * and insets from the style held at that time. The view is its own data source and delegate, so
 * rows are drawn from the stored apps, names and style whenever the table asks for them.
 */
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppsView.h"

#include <optional>

#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppCell.h"
#include "platform/Hollin/AppStore.h"
#include "platform/SDWebImage/ImageLoader.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/URLText.h"

namespace brenvik {
namespace {

constexpr double kTappedAlpha = 0.6;
constexpr double kTapHighlightSeconds = 0.2;

// Stands in for a row without an app: each member read from it is null, so the row gets an empty
// title and a tap opens nothing.
const nlohmann::json kNoApp;

}  // namespace

SettingsFeaturedAppsView::SettingsFeaturedAppsView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  // Deferred because setupTable hands out a shared pointer to this view, which cannot exist while
  // the constructor runs. Values set on the view before the block runs are picked up by the table.
  dispatch::Queue::main()->async([view = ui::LiveRef<SettingsFeaturedAppsView>(this)] {
    if (view) view->setupTable();
  });
}

// The height at which every row shows; as the table does not scroll, rows beyond a smaller frame
// are out of reach. Three apps at 50 with insets of 8 above and below need 166.
double SettingsFeaturedAppsView::fittingHeight() const {
  return style_.rowHeight * static_cast<double>(apps_.size()) + style_.insets.top + style_.insets.bottom;
}

void SettingsFeaturedAppsView::setupTable() {
  auto table = std::make_shared<ui::TableView>(ui::Rect{}, ui::TableViewStyle::plain);
  auto me = self<SettingsFeaturedAppsView>();
  table->setDelegate(me);
  table->setDataSource(me);
  // cellForRowAt relies on this registration: its cast expects cells of this class under the same
  // identifier.
  table->registerClass<SettingsFeaturedAppCell>(cellIdentifier_);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::none);
  table->setBackgroundColor(style_.tableBackgroundColor);
  table->setRowHeight(style_.rowHeight);
  table->setScrollEnabled(false);
  addSubview(table);
  if (style_.cornerRadius > 0) table->layer().cornerRadius = style_.cornerRadius;
  table->makeConstraints([&](ui::ConstraintMaker& make) { make.edges().equalToSuperview().inset(style_.insets); });
  tableView_ = std::move(table);
}

const nlohmann::json& SettingsFeaturedAppsView::app(const ui::IndexPath& indexPath) const {
  // A negative row turns into a huge unsigned number, so the one comparison below covers both
  // ends.
  const auto row = static_cast<size_t>(indexPath.row);
  return row < apps_.size() ? apps_[row] : kNoApp;
}

int SettingsFeaturedAppsView::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(apps_.size()); }

std::shared_ptr<ui::TableViewCell> SettingsFeaturedAppsView::cellForRowAt(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<SettingsFeaturedAppCell>(tableView.dequeueReusableCell(cellIdentifier_, indexPath));
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
  const nlohmann::json& entry = app(indexPath);

  // The preset's name comes first, then the store's own, then an empty text.
  std::optional<std::string> title;
  // The names are keyed by text, while the answer may give the identifier as a number; textValue
  // turns 123 into "123" so that the two match.
  if (std::optional<std::string> identifier = featured_apps::textValue(featured_apps::member(entry, "trackId"))) {
    if (auto named = appsNames_.find(*identifier); named != appsNames_.end()) title = named->second;
  }
  if (!title) {
    const nlohmann::json& storeName = featured_apps::member(entry, "trackName");
    if (storeName.is_string()) title = storeName.get<std::string>();
  }
  // Set even when there is no name, since a reused cell still shows its former title.
  cell->titleLabel()->setText(title.value_or(""));

  const nlohmann::json& icon = featured_apps::member(entry, "artworkUrl100");
  if (icon.is_string() && foundation::isURLText(icon.get_ref<const std::string&>())) {
    sdwebimage::setImage(*cell->iconImageView(), icon.get<std::string>());
  }
  // The look is applied for each row and not once in the cell, so a reused cell takes on the
  // current style.
  cell->titleLabel()->setFont(ui::Font::systemFont(style_.fontSize, ui::FontWeight::regular));
  cell->titleLabel()->setTextColor(style_.titleColor);
  cell->setIconSize(style_.iconSize);
  return cell;
}

void SettingsFeaturedAppsView::didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // A row that is not on screen has no cell; the highlight is then skipped, but the store page
  // still opens.
  if (std::shared_ptr<ui::TableViewCell> cell = tableView.cellForRowAt(indexPath)) {
    cell->contentView()->setAlpha(kTappedAlpha);
    // Held weakly so that the pending reset does not keep a discarded cell's content alive.
    std::weak_ptr<ui::View> content = cell->contentView();
    dispatch::Queue::main()->asyncAfter(kTapHighlightSeconds, [content] {
      if (auto strong = content.lock()) strong->setAlpha(1.0);
    });
  }
  std::optional<std::string> identifier = featured_apps::textValue(featured_apps::member(app(indexPath), "trackId"));
  if (identifier && !identifier->empty()) hollin::AppStore::shared().show(*identifier, true);
}

}  // namespace brenvik
