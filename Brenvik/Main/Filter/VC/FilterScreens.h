#pragma once

#include <memory>
#include <string>

#include "Brenvik/Util/BlockExtenionType.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace brenvik {

// A table as the Filter screens have it: no separators, no vertical scroll indicator, a clear
// background, a header of the smallest height (so that no gap stands above the first row) and
// `screen` as data source and delegate.
template <class Screen>
std::shared_ptr<ui::TableView> makeFilterTable(ui::TableViewStyle style, ui::EdgeInsets contentInset,
                                               const std::shared_ptr<Screen>& screen);

// Shows or hides the navigation bar of the screen's navigation controller, if it has one.
void setNavigationBarShown(ui::ViewController& screen, bool shown);

// Pushes `next` on the screen's navigation controller, animated, if it has one.
void pushFrom(ui::ViewController& screen, std::shared_ptr<ui::ViewController> next);

// Stores a list's switch (when the store is there), then rebuilds and reloads the blocker `kind`.
void switchList(const std::string& key, bool isOn, BlockExtenionType kind);

// The smallest positive table header, in place of none (which would leave a gap).
std::shared_ptr<ui::View> minimalHeaderView();

template <class Screen>
std::shared_ptr<ui::TableView> makeFilterTable(ui::TableViewStyle style, ui::EdgeInsets contentInset,
                                               const std::shared_ptr<Screen>& screen) {
  auto table = std::make_shared<ui::TableView>(ui::Rect{}, style);
  table->setDataSource(screen);
  table->setDelegate(screen);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::none);
  table->setShowsVerticalScrollIndicator(false);
  table->setBackgroundColor(ui::Color::clear());
  table->setTableHeaderView(minimalHeaderView());
  table->setContentInset(contentInset);
  return table;
}

}  // namespace brenvik
