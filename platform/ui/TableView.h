#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/internal/ReuseQueue.h"
#include "platform/ui/internal/Selection.h"

namespace ui {

class TableView;

enum class TableViewStyle { plain, grouped, insetGrouped };
enum class TableViewCellSeparatorStyle { none, singleLine };
enum class TableViewScrollPosition { none, top, middle, bottom };

// A section header or footer height that follows its content: none without a title or view in a
// plain table, a fixed gap otherwise.
inline constexpr double kTableViewAutomaticDimension = -1;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView& tableView) { return 1; }
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView, const IndexPath& indexPath) = 0;
  virtual std::string titleForHeaderInSection(TableView& tableView, int section) { return ""; }
  virtual std::string titleForFooterInSection(TableView& tableView, int section) { return ""; }
};

// Sizes default to the table's own values.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual double heightForRowAt(TableView& tableView, const IndexPath& indexPath);
  virtual double heightForHeaderInSection(TableView& tableView, int section);
  virtual double heightForFooterInSection(TableView& tableView, int section);
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section) { return nullptr; }
  virtual void willDisplay(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {}
  virtual void didSelectRowAt(TableView& tableView, const IndexPath& indexPath) {}
  virtual void didDeselectRowAt(TableView& tableView, const IndexPath& indexPath) {}
};

// Rows in sections from a data source. Every row is on screen (there is no viewport): after
// reloadData the table asks for all its cells the next time it lays out or is asked about its
// rows, and puts the previous cells back in the reuse queue first.
class TableView : public ScrollView {
 public:
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::plain);

  TableViewStyle style() const { return style_; }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height) { estimatedRowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style) { separatorStyle_ = style; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);

  // Registration by reuse identifier: a cell class (made with a style and the identifier), or a
  // layout file whose top-level view is the cell.
  template <class Cell>
  void registerClass(const std::string& identifier) {
    reuse_.registerFactory(identifier, [identifier] {
      return std::make_shared<Cell>(TableViewCellStyle::defaultStyle, identifier);
    });
  }
  void registerNib(const std::shared_ptr<Nib>& nib, const std::string& identifier) { reuse_.registerNib(nib, identifier); }
  // A waiting or new cell; none when nothing is registered under the identifier.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  // Throws std::logic_error when nothing is registered under the identifier.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);

  // Forgets the rows and the selection; they are asked for again when next needed.
  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);
  std::shared_ptr<TableViewCell> cellForRowAt(const IndexPath& indexPath);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  // Where the row lies in the table's content, from the delegate's heights.
  std::optional<Rect> rectForRowAt(const IndexPath& indexPath);

  void selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
  void deselectRow(const IndexPath& indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const { return selection_.first(); }
  std::vector<IndexPath> indexPathsForSelectedRows() const { return selection_.all(); }
  // A person's tap on a row: selects it and tells the delegate (a selected row in single
  // selection stays selected; in multiple selection a second tap deselects).
  void tapRow(const IndexPath& indexPath);
  void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  void layoutSubviews() override;
  std::string renderedLine() const override { return "table"; }

 protected:
  std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const override { return delegate_.lock(); }

 private:
  struct Row {
    IndexPath indexPath;
    std::shared_ptr<TableViewCell> cell;
    Rect frame;
  };

  // Asks the data source for every section and row when the table was reloaded.
  void load();
  double resolvedHeight(double height, bool hasContent) const;
  // Shows a row's selection on its cell.
  void showSelection(const IndexPath& indexPath, bool selected, bool animated);

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double estimatedRowHeight_ = 0;
  double sectionHeaderHeight_ = kTableViewAutomaticDimension;
  double sectionFooterHeight_ = kTableViewAutomaticDimension;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::singleLine;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  internal::ReuseQueue<TableViewCell> reuse_;
  bool needsReload_ = true;
  bool loading_ = false;
  std::vector<int> rowCounts_;
  std::vector<Row> rows_;
  std::vector<std::shared_ptr<View>> sectionViews_;
  internal::Selection selection_;
};

}  // namespace ui
