/*
 * Shows a data source's items in lines that wrap, and handles their selection, taps and scrolling.
 * reloadData() only marks the content as stale; load() does the work, on layout or when a lookup
 * needs the items first. It makes a cell for every item, on screen or not, and keeps index, cell
 * and frame in items_, which the lookups search. selection_ holds what is selected, and
 * showSelection() carries each change over to the cell.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/internal/FlagScope.h"

namespace ui {
namespace {

// A layout that is not a flow layout is treated as a flow layout with default values. The static
// object lets a reference be returned in that case too.
const CollectionViewFlowLayout& flowOf(const CollectionView& view) {
  static const CollectionViewFlowLayout defaults;
  auto* flow = dynamic_cast<const CollectionViewFlowLayout*>(view.collectionViewLayout().get());
  return flow ? *flow : defaults;
}

}  // namespace

// A delegate that does not override this gets the layout's size, the same as load() uses with no
// delegate at all.
Size CollectionViewDelegate::sizeForItemAt(CollectionView& collectionView, const IndexPath&) {
  return flowOf(collectionView).itemSize;
}

EdgeInsets CollectionViewDelegate::insetForSectionAt(CollectionView& collectionView, int) {
  return flowOf(collectionView).sectionInset;
}

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  reloadData();
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier,
                                                                       const IndexPath&) {
  return reuse_.dequeueRegistered(identifier);
}

void CollectionView::reloadData() {
  needsReload_ = true;
  // Cleared while items_ still holds the old cells, so they are shown unselected before they go
  // back for reuse. A reload thus loses the selection.
  selection_.clear([this](const IndexPath& index, bool selected) { showSelection(index, selected); });
  setNeedsLayout();
}

void CollectionView::layoutSubviews() { load(); }

void CollectionView::load() {
  // The data source and delegate are called from inside load() and may ask for counts or cells.
  // loading_ makes such a nested call return at once instead of starting over.
  if (!needsReload_ || loading_) return;
  internal::FlagScope scope(loading_);
  // Reset before any callback, so a reloadData() made during the load sets it again and is carried
  // out by the next load.
  needsReload_ = false;
  // Keeps the view alive should a callback drop the last outside reference to it.
  auto keep = self();
  for (auto& item : items_) {
    item.cell->removeFromSuperview();
    // A cell waiting for reuse must not keep claiming its old place.
    item.cell->setIndexPath(std::nullopt);
    reuse_.enqueue(std::move(item.cell));
  }
  items_.clear();
  itemCounts_.clear();

  const CollectionViewFlowLayout& flow = flowOf(*this);
  bool vertical = flow.scrollDirection == ScrollDirection::vertical;
  // Placement along the line ("along") and from line to line ("across").
  double available = vertical ? bounds().width() : bounds().height();
  // across runs on through all sections, so each section starts where the one before it ended.
  double across = 0;
  auto source = dataSource();
  auto del = delegate();
  // A data source that is gone, or a negative count, leaves the view empty.
  int sections = source ? std::max(0, source->numberOfSections(*this)) : 0;
  for (int s = 0; s < sections; ++s) {
    int count = std::max(0, source->numberOfItemsInSection(*this, s));
    itemCounts_.push_back(count);
    EdgeInsets inset = del ? del->insetForSectionAt(*this, s) : flow.sectionInset;
    double startAlong = vertical ? inset.left : inset.top;
    double endInset = vertical ? inset.right : inset.bottom;
    across += vertical ? inset.top : inset.left;
    double along = startAlong, lineExtent = 0;
    for (int i = 0; i < count; ++i) {
      IndexPath index{s, i};
      Size size = del ? del->sizeForItemAt(*this, index) : flow.itemSize;
      double sizeAlong = vertical ? size.width : size.height;
      double sizeAcross = vertical ? size.height : size.width;
      // With a width of 320, side insets of 10, items 100 wide and spacing 10, items start at 10
      // and 120. The third would end at 330, past 310, and wraps. The first item of a line never
      // wraps, so one that is too wide gets a line to itself and the section still advances. A
      // view with no extent yet puts all items on one line.
      if (along > startAlong && available > 0 && along + sizeAlong > available - endInset) {
        along = startAlong;
        // The next line starts below the largest item of this one, so items of mixed sizes do not
        // overlap.
        across += lineExtent + flow.minimumLineSpacing;
        lineExtent = 0;
      }
      Rect frame = vertical ? Rect{along, across, size.width, size.height} : Rect{across, along, size.width, size.height};
      auto cell = source->cellForItemAt(*this, index);
      if (!cell) throw std::logic_error("the data source gave no cell for item " + index.description());
      cell->setFrame(frame);
      cell->setIndexPath(index);
      cell->setSelected(selection_.contains(index));
      addSubview(cell);
      // Stored before willDisplay, so a delegate that asks for this item's cell in that call finds
      // it.
      items_.push_back({index, cell, frame});
      if (del) del->willDisplay(*this, *cell, index);
      along += sizeAlong + flow.minimumInteritemSpacing;
      lineExtent = std::max(lineExtent, sizeAcross);
    }
    // The last line is added without line spacing. An empty section adds only its insets.
    across += lineExtent + (vertical ? inset.bottom : inset.right);
  }
  // Content grows only in the scroll direction; the other side stays at the view's own size.
  setContentSize(vertical ? Size{bounds().width(), across} : Size{across, bounds().height()});
}

int CollectionView::numberOfSections() {
  load();
  return static_cast<int>(itemCounts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  load();
  // A section outside the range has 0 items rather than being an error.
  return section >= 0 && section < static_cast<int>(itemCounts_.size()) ? itemCounts_[section] : 0;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAt(const IndexPath& indexPath) {
  load();
  for (const auto& item : items_) {
    if (item.indexPath == indexPath) return item.cell;
  }
  return nullptr;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  load();
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (const auto& item : items_) cells.push_back(item.cell);
  return cells;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
  load();
  for (const auto& item : items_) {
    if (item.cell.get() == &cell) return item.indexPath;
  }
  return std::nullopt;
}

void CollectionView::showSelection(const IndexPath& indexPath, bool selected) {
  for (const auto& item : items_) {
    if (item.indexPath == indexPath) item.cell->setSelected(selected);
  }
}

void CollectionView::selectItem(const std::optional<IndexPath>& indexPath, bool animated,
                                CollectionViewScrollPosition position) {
  load();
  // An index with no item counts as no item. With multiple selection the call is then ignored;
  // with single selection it goes on as if no index had been given.
  std::optional<IndexPath> target = indexPath && cellForItemAt(*indexPath) ? indexPath : std::nullopt;
  if (indexPath && !target && allowsMultipleSelection_) return;
  // Only the cells are updated here. The delegate hears of taps, not of selections made by code.
  selection_.select(target, allowsMultipleSelection_,
                    [this](const IndexPath& index, bool selected) { showSelection(index, selected); });
  if (target && position != CollectionViewScrollPosition::none) scrollToItem(*target, position, animated);
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool animated) {
  // The delegate is not told of this change either.
  selection_.set(indexPath, false, [this](const IndexPath& index, bool selected) { showSelection(index, selected); });
}

void CollectionView::tapItem(const IndexPath& indexPath) {
  load();
  if (!allowsSelection_ || !cellForItemAt(indexPath)) return;
  // The delegate may remove the view from the screen in answer to a tap, so the view is held until
  // the call ends.
  auto keep = self();
  auto del = delegate();
  // The first callback updates the cell and the second tells the delegate. Selection may also drop
  // another item, so both take the index they are given and not the tapped one.
  selection_.tap(
      indexPath, allowsMultipleSelection_,
      [this](const IndexPath& index, bool selected) { showSelection(index, selected); },
      [&](const IndexPath& index, bool selected) {
        if (!del) return;
        if (selected) {
          del->didSelectItemAt(*this, index);
        } else {
          del->didDeselectItemAt(*this, index);
        }
      });
}

void CollectionView::scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated) {
  load();
  for (const auto& item : items_) {
    // Uses the frame worked out by load(). An index with no item leaves the view where it is.
    if (item.indexPath == indexPath) return scrollTo(item.frame.origin, animated, indexPath);
  }
}

}  // namespace ui
