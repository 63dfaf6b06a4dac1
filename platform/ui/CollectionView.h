#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/internal/ReuseQueue.h"
#include "platform/ui/internal/Selection.h"

namespace ui {

class CollectionView;

enum class CollectionViewScrollPosition { none, top, centeredVertically, bottom, left, centeredHorizontally, right };

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView& collectionView) { return 1; }
  virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& collectionView,
                                                            const IndexPath& indexPath) = 0;
};

// Also the flow layout's delegate: sizes and insets default to the layout's values.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual Size sizeForItemAt(CollectionView& collectionView, const IndexPath& indexPath);
  virtual EdgeInsets insetForSectionAt(CollectionView& collectionView, int section);
  virtual void willDisplay(CollectionView& collectionView, CollectionViewCell& cell, const IndexPath& indexPath) {}
  virtual void didSelectItemAt(CollectionView& collectionView, const IndexPath& indexPath) {}
  virtual void didDeselectItemAt(CollectionView& collectionView, const IndexPath& indexPath) {}
};

// Items in sections from a data source, placed by a flow layout. As with tables, every item is
// on screen and cells are asked for again after reloadData when next needed.
class CollectionView : public ScrollView {
 public:
  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  template <class Cell>
  void registerClass(const std::string& identifier) {
    reuse_.registerFactory(identifier, [identifier] {
      auto cell = std::make_shared<Cell>();
      cell->setReuseIdentifier(identifier);
      return cell;
    });
  }
  void registerNib(const std::shared_ptr<Nib>& nib, const std::string& identifier) { reuse_.registerNib(nib, identifier); }
  // Throws std::logic_error when nothing is registered under the identifier.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);

  void reloadData();
  int numberOfSections();
  int numberOfItemsInSection(int section);
  std::shared_ptr<CollectionViewCell> cellForItemAt(const IndexPath& indexPath);
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);

  void selectItem(const std::optional<IndexPath>& indexPath, bool animated, CollectionViewScrollPosition position);
  void deselectItem(const IndexPath& indexPath, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const { return selection_.all(); }
  // A person's tap on an item: selects it and tells the delegate.
  void tapItem(const IndexPath& indexPath);
  // Moves the content to the item; the request (with the item) is kept in lastScrollRequest.
  void scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

  void layoutSubviews() override;
  std::string renderedLine() const override { return "collection"; }

 protected:
  std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const override { return delegate_.lock(); }

 private:
  struct Item {
    IndexPath indexPath;
    std::shared_ptr<CollectionViewCell> cell;
    Rect frame;
  };

  void load();
  // Shows an item's selection on its cell.
  void showSelection(const IndexPath& indexPath, bool selected);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  internal::ReuseQueue<CollectionViewCell> reuse_;
  bool needsReload_ = true;
  bool loading_ = false;
  std::vector<int> itemCounts_;
  std::vector<Item> items_;
  internal::Selection selection_;
};

}  // namespace ui
