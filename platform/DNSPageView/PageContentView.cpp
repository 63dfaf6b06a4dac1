/*
 * Hosts the child controllers' views as full-size cells of one collection view and keeps
 * currentIndex_ as the single record of which page shows. The collection view asks this object for
 * its cells and reports scrolling to it; a scroll aimed at an item updates the index, and
 * showCurrentPage() then hides the other visible cells. Layout ends in the same step, so
 * visibility follows the index after a resize too.
 */
#include "platform/DNSPageView/PageContentView.h"

#include <algorithm>

namespace dnspageview {
namespace {

constexpr const char* kCellIdentifier = "page";

}  // namespace

PageContentView::PageContentView(ui::Rect frame, PageStyle style,
                                 std::vector<std::shared_ptr<ui::ViewController>> childViewControllers,
                                 int currentIndex)
    : ui::View(frame), style_(style), children_(std::move(childViewControllers)), currentIndex_(currentIndex) {}

const std::shared_ptr<ui::CollectionView>& PageContentView::collectionView() {
  if (!collectionView_) {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->scrollDirection = ui::ScrollDirection::horizontal;
    // Item size equals the bounds and the spacings are zero, so one page fills exactly one paging
    // step.
    layout->itemSize = bounds().size;
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    collectionView_ = std::make_shared<ui::CollectionView>(bounds(), layout);
    collectionView_->setPagingEnabled(true);
    collectionView_->setScrollEnabled(style_.isContentScrollEnabled);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->registerClass<ui::CollectionViewCell>(kCellIdentifier);
    auto me = self<PageContentView>();
    collectionView_->setDataSource(me);
    collectionView_->setDelegate(me);
    addSubview(collectionView_);
  }
  return collectionView_;
}

void PageContentView::layoutSubviews() {
  auto& collection = collectionView();
  collection->setFrame(bounds());
  if (auto* flow = dynamic_cast<ui::CollectionViewFlowLayout*>(collection->collectionViewLayout().get())) {
    // The item size was fixed when the layout was made, so it has to follow each change of the
    // bounds.
    flow->itemSize = bounds().size;
  }
  showCurrentPage();
}

int PageContentView::numberOfItemsInSection(ui::CollectionView&, int) { return static_cast<int>(children_.size()); }

std::shared_ptr<ui::CollectionViewCell> PageContentView::cellForItemAt(ui::CollectionView& collection,
                                                                       const ui::IndexPath& indexPath) {
  auto cell = collection.dequeueReusableCell(kCellIdentifier, indexPath);
  // Iterates over a copy, because removing a view changes the list of subviews. A reused cell may
  // still hold another page's view.
  for (const auto& old : std::vector<std::shared_ptr<ui::View>>(cell->contentView()->subviews())) {
    old->removeFromSuperview();
  }
  auto page = children_[indexPath.item()]->view();
  page->setFrame(cell->contentView()->bounds());
  cell->contentView()->addSubview(page);
  // A cell made after the last scroll has not been through showCurrentPage(), so its visibility is
  // set here as well.
  cell->setHidden(indexPath.item() != currentIndex_);
  return cell;
}

void PageContentView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const auto& request = scrollView.lastScrollRequest();
  // Scrolling that names no item leaves the current page as it is.
  if (!request || !request->indexPath) return;
  // With two pages an item of 5 becomes 1. The inner max keeps the upper bound at 0 when there are
  // no pages, as std::clamp requires bounds in order.
  currentIndex_ = std::clamp(request->indexPath->item(), 0, std::max(0, static_cast<int>(children_.size()) - 1));
  showCurrentPage();
}

void PageContentView::showCurrentPage() {
  for (const auto& cell : collectionView()->visibleCells()) {
    // A cell without an index path belongs to no page and is hidden.
    cell->setHidden(!cell->indexPath() || cell->indexPath()->item() != currentIndex_);
  }
}

}  // namespace dnspageview
