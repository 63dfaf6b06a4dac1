/*
 * Tests the table through one object that acts as data source and delegate and feeds it rows of
 * growing height. The tests cover reuse on reload, placement, selection events, cells from a nib,
 * unknown identifiers and scrolling. The cell class has to be registered by the time the table
 * asks for rows, because dequeueing an unknown identifier for an index path throws.
 */
#include "platform/ui/TableView.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Nib.h"

namespace ui {
namespace {

using ::testing::ElementsAre;

// Counts how often the table has prepared the cell for reuse, which tells a recycled cell from a
// new one.
class CountingCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  int reused = 0;
  void prepareForReuse() override { ++reused; }
};

// The table asks it for counts, cells and heights; selection callbacks are logged as strings in
// the order they arrive.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int rows = 3;
  std::vector<std::string> events;

  int numberOfRowsInSection(TableView&, int) override { return rows; }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& index) override {
    // Dequeues rather than constructs, so the table decides whether a used or a new cell comes
    // back. The text is set each time because nothing here clears a reused cell's label.
    auto cell = table.dequeueReusableCell("row", index);
    cell->textLabel()->setText("row " + std::to_string(index.row));
    return cell;
  }
  // Rows 0, 1 and 2 are 40, 50 and 60 high; unequal heights make a wrong offset visible in the
  // placement test.
  double heightForRowAt(TableView&, const IndexPath& index) override { return 40 + 10 * index.row; }
  void didSelectRowAt(TableView&, const IndexPath& index) override { events.push_back("select " + index.description()); }
  void didDeselectRowAt(TableView&, const IndexPath& index) override {
    events.push_back("deselect " + index.description());
  }
};

class TableViewTest : public ::testing::Test {
 protected:
  // Can use `table` and `rows` although they are declared below, since members are initialized
  // before the constructor body runs.
  TableViewTest() {
    table->registerClass<CountingCell>("row");
    table->setDataSource(rows);
    table->setDelegate(rows);
  }
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect{0, 0, 320, 600});
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, ReloadHandsTheSameCellsOutAgain) {
  // Holding these pointers keeps the first cells alive, so a new cell can't land on a freed
  // address and pass for a reused one.
  std::vector<std::shared_ptr<TableViewCell>> first = table->visibleCells();
  ASSERT_EQ(first.size(), 3u);
  std::set<TableViewCell*> firstCells;
  for (const auto& cell : first) firstCells.insert(cell.get());

  table->reloadData();
  auto second = table->visibleCells();
  ASSERT_EQ(second.size(), 3u);
  for (const auto& cell : second) {
    EXPECT_TRUE(firstCells.count(cell.get()));
    // One reload has passed, so each cell was prepared exactly once; handing out a new cell does
    // not count.
    EXPECT_EQ(static_cast<CountingCell&>(*cell).reused, 1);
  }
  EXPECT_EQ(table->cellForRowAt({0, 2})->textLabel()->text(), "row 2");

  rows->rows = 1;  // fewer rows: the others wait in the queue, off the table
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  size_t cellsShown = 0;
  // Counts only the subviews that are cells: for another kind of view the cast gives null and adds
  // 0.
  for (const auto& view : table->subviews()) cellsShown += dynamic_cast<TableViewCell*>(view.get()) != nullptr;
  EXPECT_EQ(cellsShown, 1u);
}

TEST_F(TableViewTest, RowsArePlacedByTheDelegatesHeights) {
  EXPECT_EQ(table->rectForRowAt({0, 0}), (Rect{0, 0, 320, 40}));
  // Row 2 starts below rows 0 and 1, at 40 + 50 = 90, and ends at 90 + 60 = 150, the content
  // height.
  EXPECT_EQ(table->rectForRowAt({0, 2}), (Rect{0, 90, 320, 60}));
  EXPECT_EQ(table->contentSize().height, 150);
  EXPECT_FALSE(table->rectForRowAt({0, 3}).has_value());
}

TEST_F(TableViewTest, TapsSelectAndTellTheDelegate) {
  table->tapRow({0, 1});
  table->tapRow({0, 2});
  // The second tap deselects the old row before it selects the new one.
  EXPECT_THAT(rows->events, ElementsAre("select 0.1", "deselect 0.1", "select 0.2"));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(table->cellForRowAt({0, 2})->isSelected());
  EXPECT_FALSE(table->cellForRowAt({0, 1})->isSelected());

  table->deselectRow({0, 2}, true);  // by code: the delegate hears nothing
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_EQ(rows->events.size(), 3u);

  table->setAllowsSelection(false);
  table->tapRow({0, 0});
  EXPECT_EQ(rows->events.size(), 3u);
}

TEST_F(TableViewTest, ReloadForgetsTheSelection) {
  table->selectRow(IndexPath{0, 1}, false, TableViewScrollPosition::none);
  table->reloadData();
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  // The cell's own flag has to be cleared along with the table's selection, or a reused cell would
  // still report itself selected.
  EXPECT_FALSE(table->cellForRowAt({0, 1})->isSelected());
}

// Records in awakeFromNib whether the outlet was already connected. The outlet is weak, so it does
// not keep the label alive.
class OutletCell : public TableViewCell {
 public:
  std::weak_ptr<Label> titleLabel;
  bool awoke = false;
  bool outletSetWhenAwake = false;
  void awakeFromNib() override {
    awoke = true;
    outletSetWhenAwake = !titleLabel.expired();
  }
};

TEST_F(TableViewTest, LayoutFileCellsGetTheirOutletsBeforeAwaking) {
  Nib::registerLayout("OutletCell", [](ViewController*) {
    auto cell = std::make_shared<OutletCell>();
    auto label = std::make_shared<Label>();
    // Gives the label an owner before the lambda returns; `label` ends there and titleLabel alone
    // would expire.
    cell->contentView()->addSubview(label);
    cell->titleLabel = label;
    return std::vector<std::shared_ptr<View>>{cell};
  });
  table->registerNib(Nib::named("OutletCell"), "OutletCell");
  auto cell = std::dynamic_pointer_cast<OutletCell>(table->dequeueReusableCell("OutletCell", {0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->awoke);
  EXPECT_TRUE(cell->outletSetWhenAwake);
  // The layout made the cell without an identifier, so this one came from the registration.
  EXPECT_EQ(cell->reuseIdentifier(), "OutletCell");
}

TEST_F(TableViewTest, DequeueingAnUnknownIdentifier) {
  // Without an index path an unknown identifier gives null; with one it throws, which is why Rows
  // can use the dequeued cell unchecked.
  EXPECT_EQ(table->dequeueReusableCell("unknown"), nullptr);
  EXPECT_THROW(table->dequeueReusableCell("unknown", {0, 0}), std::logic_error);
}

TEST_F(TableViewTest, ScrollRequestsNameTheRow) {
  table->scrollToRow({0, 2}, TableViewScrollPosition::top, true);
  ASSERT_TRUE(table->lastScrollRequest().has_value());
  EXPECT_EQ(table->lastScrollRequest()->indexPath, (IndexPath{0, 2}));
  // The top of row 2 is at 40 + 50 = 90, and the offset is already there even though the request
  // was animated.
  EXPECT_EQ(table->contentOffset().y, 90);
  EXPECT_TRUE(table->lastScrollRequest()->animated);
}

}  // namespace
}  // namespace ui
