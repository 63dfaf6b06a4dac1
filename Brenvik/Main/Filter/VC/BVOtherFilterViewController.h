#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/SwitchRowsViewController.h"

namespace brenvik {

// "其他过滤器": one row naming the annoyances list, with the number of language lists that are on
// in its subtitle and a switch that changes nothing. Nothing presents it yet; it works when pushed
// on a navigation controller.
class BVOtherFilterViewController : public SwitchRowsViewController {
 public:
  BVOtherFilterViewController();

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  const std::vector<std::string>& titlesForRow() const { return titlesForRow_; }

 private:
  std::vector<std::string> titlesForRow_;
};

}  // namespace brenvik
