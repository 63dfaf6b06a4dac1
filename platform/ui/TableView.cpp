/*
 * Builds the table's rows lazily. A new data source, delegate, header or footer only marks the
 * table for reload, and load() does the work at the next layout or query. It hands the old cells
 * to the reuse queue, asks the data source for each section and row, and stacks the results from
 * top to bottom with a running y. The queries then read the stored counts, rows and frames.
 * Selection is kept apart from the cells and reaches them through showSelection().
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/internal/FlagScope.h"
#include "platform/ui/internal/SectionTitleView.h"

namespace ui {

double TableViewDelegate::heightForRowAt(TableView& tableView, const IndexPath&) { return tableView.rowHeight(); }
// May return the automatic dimension, which is the table's initial value; load() turns it into a
// real height with resolvedHeight().
double TableViewDelegate::heightForHeaderInSection(TableView& tableView, int) { return tableView.sectionHeaderHeight(); }
double TableViewDelegate::heightForFooterInSection(TableView& tableView, int) { return tableView.sectionFooterHeight(); }

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {}

// Only the automatic value is replaced: it becomes 28 with content, and without content 0 in a
// plain table or 18 in the grouped styles. An explicit height, even 0, is returned as it is.
double TableView::resolvedHeight(double height, bool hasContent) const {
  if (height != kTableViewAutomaticDimension) return height;
  if (hasContent) return 28;
  return style_ == TableViewStyle::plain ? 0 : 18;
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  reloadData();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) insertSubview(tableHeaderView_, 0);
  reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  reloadData();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  return reuse_.dequeue(identifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
  return reuse_.dequeueRegistered(identifier);
}

void TableView::reloadData() {
  needsReload_ = true;
  // Runs while rows_ still holds the old cells, so that showSelection() can find the ones to
  // deselect.
  selection_.clear([this](const IndexPath& index, bool selected) { showSelection(index, selected, false); });
  setNeedsLayout();
}

void TableView::layoutSubviews() { load(); }

void TableView::load() {
  // The data source and delegate may query the table while it loads. Those calls come back here
  // and return at once, so they see the rows built so far.
  if (!needsReload_ || loading_) return;
  internal::FlagScope scope(loading_);
  // Reset before any callback runs, so a reloadData() made during the load marks the table again
  // and is honoured by a later load.
  needsReload_ = false;
  // Keeps the table alive if a callback drops the last outside reference to it.
  auto keep = self();
  for (auto& row : rows_) {
    row.cell->removeFromSuperview();
    row.cell->setIndexPath(std::nullopt);
    // Old cells are queued before the data source is asked for rows, so it can dequeue them in
    // this same pass.
    reuse_.enqueue(std::move(row.cell));
  }
  rows_.clear();
  for (auto& view : sectionViews_) view->removeFromSuperview();
  sectionViews_.clear();
  rowCounts_.clear();

  double width = bounds().width();
  double y = 0;
  if (tableHeaderView_) {
    tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
    y += tableHeaderView_->frame().height();
  }
  // Advances y even without a view, which leaves the empty gap between grouped sections. Views go
  // below the table footer, so the footer stays last among them.
  auto placeSectionView = [&](std::shared_ptr<View> view, double height) {
    if (view) {
      view->setFrame({0, y, width, height});
      if (tableFooterView_) {
        insertSubviewBelow(view, *tableFooterView_);
      } else {
        addSubview(view);
      }
      sectionViews_.push_back(std::move(view));
    }
    y += height;
  };

  auto source = dataSource();
  auto del = delegate();
  // Without a live data source the table has no sections. A negative section or row count is taken
  // as 0.
  int sections = source ? std::max(0, source->numberOfSections(*this)) : 0;
  for (int s = 0; s < sections; ++s) {
    int count = std::max(0, source->numberOfRowsInSection(*this, s));
    rowCounts_.push_back(count);

    std::shared_ptr<View> header = del ? del->viewForHeaderInSection(*this, s) : nullptr;
    std::string headerTitle = source->titleForHeaderInSection(*this, s);
    // A view from the delegate wins; the title is used only when there is none.
    if (!header && !headerTitle.empty()) header = std::make_shared<internal::SectionTitleView>("section", headerTitle);
    placeSectionView(header, resolvedHeight(del ? del->heightForHeaderInSection(*this, s) : sectionHeaderHeight_,
                                            header != nullptr));

    for (int r = 0; r < count; ++r) {
      IndexPath index{s, r};
      auto cell = source->cellForRowAt(*this, index);
      if (!cell) throw std::logic_error("the data source gave no cell for row " + index.description());
      double height = del ? del->heightForRowAt(*this, index) : rowHeight_;
      Rect frame{0, y, width, height};
      cell->setFrame(frame);
      cell->setIndexPath(index);
      // Set on every cell, selected or not, because a reused cell may still show the state of its
      // former row.
      cell->setSelected(selection_.contains(index), false);
      if (tableFooterView_) {
        insertSubviewBelow(cell, *tableFooterView_);
      } else {
        addSubview(cell);
      }
      // Stored before willDisplay, so the delegate can already look up this cell and its frame
      // from that call.
      rows_.push_back({index, cell, frame});
      if (del) del->willDisplay(*this, *cell, index);
      y += height;
    }

    std::shared_ptr<View> footer = del ? del->viewForFooterInSection(*this, s) : nullptr;
    std::string footerTitle = source->titleForFooterInSection(*this, s);
    if (!footer && !footerTitle.empty()) footer = std::make_shared<internal::SectionTitleView>("footer", footerTitle);
    placeSectionView(footer, resolvedHeight(del ? del->heightForFooterInSection(*this, s) : sectionFooterHeight_,
                                            footer != nullptr));
  }
  if (tableFooterView_) {
    tableFooterView_->setFrame({0, y, width, tableFooterView_->frame().height()});
    y += tableFooterView_->frame().height();
  }
  // In a plain table with no header or footer view, one titled section with two rows of 44 has its
  // title at 0 and its rows at 28 and 72, giving a content height of 116.
  setContentSize({width, y});
}

int TableView::numberOfSections() {
  load();
  return static_cast<int>(rowCounts_.size());
}

int TableView::numberOfRowsInSection(int section) {
  load();
  // A section out of range has 0 rows, so callers need not check it first.
  return section >= 0 && section < static_cast<int>(rowCounts_.size()) ? rowCounts_[section] : 0;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAt(const IndexPath& indexPath) {
  load();
  for (const auto& row : rows_) {
    if (row.indexPath == indexPath) return row.cell;
  }
  return nullptr;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  load();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& row : rows_) cells.push_back(row.cell);
  return cells;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  load();
  for (const auto& row : rows_) {
    if (row.cell.get() == &cell) return row.indexPath;
  }
  return std::nullopt;
}

std::optional<Rect> TableView::rectForRowAt(const IndexPath& indexPath) {
  load();
  for (const auto& row : rows_) {
    if (row.indexPath == indexPath) return row.frame;
  }
  return std::nullopt;
}

void TableView::showSelection(const IndexPath& indexPath, bool selected, bool animated) {
  // Uses the rows as they stand and does not call load(). reloadData() gets here with needsReload_
  // already set, so loading would rebuild the rows in the middle of clearing the selection.
  for (const auto& row : rows_) {
    if (row.indexPath == indexPath) row.cell->setSelected(selected, animated);
  }
}

void TableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position) {
  load();
  // A path that matches no row counts as no path in single selection. In multiple selection the
  // next line ignores it and keeps the current selection.
  std::optional<IndexPath> target = indexPath && rectForRowAt(*indexPath) ? indexPath : std::nullopt;
  if (indexPath && !target && allowsMultipleSelection_) return;
  selection_.select(target, allowsMultipleSelection_,
                    [&](const IndexPath& index, bool selected) { showSelection(index, selected, animated); });
  if (target && position != TableViewScrollPosition::none) scrollToRow(*target, position, animated);
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
  selection_.set(indexPath, false, [&](const IndexPath& index, bool selected) { showSelection(index, selected, animated); });
}

void TableView::tapRow(const IndexPath& indexPath) {
  load();
  if (!allowsSelection_ || !rectForRowAt(indexPath)) return;
  // Holds the table and its delegate through the tap, since a delegate's reaction may release
  // either one.
  auto keep = self();
  auto del = delegate();
  // The first callback updates the cell and the second tells the delegate. Only taps have the
  // second; selectRow() and deselectRow() change the selection without notifying the delegate.
  selection_.tap(
      indexPath, allowsMultipleSelection_,
      [this](const IndexPath& index, bool selected) { showSelection(index, selected, false); },
      [&](const IndexPath& index, bool selected) {
        if (!del) return;
        if (selected) {
          del->didSelectRowAt(*this, index);
        } else {
          del->didDeselectRowAt(*this, index);
        }
      });
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  auto rect = rectForRowAt(indexPath);
  if (!rect) return;
  // The offset is the row's top edge: with 44-point rows and nothing above them, the third row
  // scrolls to y 88.
  scrollTo({0, rect->y()}, animated, indexPath);
}

}  // namespace ui
