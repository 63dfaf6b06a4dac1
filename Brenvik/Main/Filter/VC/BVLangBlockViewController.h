#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/SwitchRowsViewController.h"
#include "platform/ui/Image.h"

namespace brenvik {

// The 29 regional advertising lists, one row each with its flag, its rule count and a switch.
// A switch stores the list, reports the click and rebuilds and reloads the region blocker. The
// rows read the store each time they are drawn. Main thread.
class BVLangBlockViewController : public SwitchRowsViewController {
 public:
  BVLangBlockViewController();

  // The page view begins when the view loads and ends each time the screen has disappeared.
  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::string titleForHeaderInSection(ui::TableView& tableView, int section) override;

  const std::vector<std::string>& rowRuleKeys() const { return rowRuleKeys_; }
  const std::vector<std::string>& titlesForRow() const { return titlesForRow_; }

 private:
  void toggle(size_t row, bool isOn);

  std::vector<std::string> rowRuleKeys_;
  std::vector<std::string> titlesForRow_;
  std::vector<std::shared_ptr<ui::Image>> iconForRow_;
};

// A stored rule count as the rows show it: truncated toward zero; 0 for a value no list can have.
long long wholeRuleCount(float count);

}  // namespace brenvik
