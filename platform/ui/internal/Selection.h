#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace ui::internal {

// The selected rows of a table or items of a collection. `show` updates a cell's look; `tell`
// reports a person's selection (true) or deselection (false) to the delegate.
class Selection {
 public:
  using Show = std::function<void(const IndexPath&, bool selected)>;
  using Tell = std::function<void(const IndexPath&, bool selected)>;

  bool contains(const IndexPath& index) const { return selected_.count(index) > 0; }
  std::vector<IndexPath> all() const { return {selected_.begin(), selected_.end()}; }
  std::optional<IndexPath> first() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
  }

  void set(const IndexPath& index, bool selected, const Show& show) {
    if (selected) {
      selected_.insert(index);
    } else {
      selected_.erase(index);
    }
    show(index, selected);
  }

  void clear(const Show& show) {
    for (const auto& index : std::set<IndexPath>(selected_)) set(index, false, show);
  }

  // Selection by code: single selection drops the others; none clears everything.
  void select(const std::optional<IndexPath>& index, bool multiple, const Show& show) {
    if (!index || !multiple) clear(show);
    if (index) set(*index, true, show);
  }

  // A person's tap: in multiple selection a selected entry toggles off; in single selection the
  // others are deselected (and reported) first.
  void tap(const IndexPath& index, bool multiple, const Show& show, const Tell& tell) {
    if (multiple && contains(index)) {
      set(index, false, show);
      tell(index, false);
      return;
    }
    if (!multiple) {
      for (const auto& other : std::set<IndexPath>(selected_)) {
        if (other == index) continue;
        set(other, false, show);
        tell(other, false);
      }
    }
    set(index, true, show);
    tell(index, true);
  }

 private:
  std::set<IndexPath> selected_;
};

}  // namespace ui::internal
