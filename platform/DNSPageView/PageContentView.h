#pragma once

#include <memory>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace dnspageview {

// Options of the page container.
struct PageStyle {
  bool isContentScrollEnabled = true;
  bool isTitleViewScrollEnabled = false;
};

// Pages side by side in a horizontally paging collection view, one child controller's view per
// page; only the current page is shown. Scrolling the collection view to an item makes that
// item's page current.
class PageContentView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  PageContentView(ui::Rect frame, PageStyle style, std::vector<std::shared_ptr<ui::ViewController>> childViewControllers,
                  int currentIndex);

  const PageStyle& style() const { return style_; }
  const std::vector<std::shared_ptr<ui::ViewController>>& childViewControllers() const { return children_; }
  int currentIndex() const { return currentIndex_; }
  // Made on first access.
  const std::shared_ptr<ui::CollectionView>& collectionView();

  void layoutSubviews() override;

  int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  void showCurrentPage();

  PageStyle style_;
  std::vector<std::shared_ptr<ui::ViewController>> children_;
  int currentIndex_;
  std::shared_ptr<ui::CollectionView> collectionView_;
};

}  // namespace dnspageview
