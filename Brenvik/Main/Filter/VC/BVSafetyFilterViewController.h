#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/SwitchRowsViewController.h"
#include "platform/ui/Image.h"

namespace brenvik {

// "安全过滤器": one switch row per safety list (malware pages, anti-adblock walls, crypto mining).
// A switch stores its list and rebuilds and reloads the safety blocker. Nothing presents it yet;
// it works when pushed on a navigation controller.
class BVSafetyFilterViewController : public SwitchRowsViewController {
 public:
  BVSafetyFilterViewController();

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  const std::vector<std::string>& titlesForRow() const { return titlesForRow_; }
  const std::vector<std::string>& rowRuleKeys() const { return rowRuleKeys_; }
  const std::vector<std::string>& detailsForRow() const { return detailsForRow_; }

 private:
  std::vector<std::string> titlesForRow_;
  std::vector<std::string> rowRuleKeys_;
  std::vector<std::string> detailsForRow_;
  std::vector<std::shared_ptr<ui::Image>> rowIcons_;
};

}  // namespace brenvik
