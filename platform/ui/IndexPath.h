#pragma once

#include <compare>
#include <string>

namespace ui {

// A row of a table section, or an item of a collection section.
struct IndexPath {
  int section = 0;
  int row = 0;

  static IndexPath forRow(int row, int section) { return {section, row}; }
  static IndexPath forItem(int item, int section) { return {section, item}; }
  int item() const { return row; }
  // "section.row"
  std::string description() const { return std::to_string(section) + "." + std::to_string(row); }

  auto operator<=>(const IndexPath&) const = default;
};

}  // namespace ui
