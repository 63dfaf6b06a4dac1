#pragma once

#include <memory>
#include <string>

#include "Brenvik/Main/Filter/View/BVSpecialLangTableViewCell.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/TableView.h"

namespace brenvik {

// What the language, safety-lists and other-lists screens share: a titled screen filled by one
// grouped table of switch rows (BVSpecialLangTableViewCell), 64 points each; a tap only deselects.
// The navigation bar is shown while the screen is. Subclasses give the rows. Main thread.
class SwitchRowsViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  // `titleKey` is looked up when the view loads.
  SwitchRowsViewController(std::string titleKey, ui::EdgeInsets contentInset);
  ~SwitchRowsViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  const std::shared_ptr<ui::TableView>& tableView();

 protected:
  std::shared_ptr<BVSpecialLangTableViewCell> dequeueRow(ui::TableView& tableView, const ui::IndexPath& indexPath);

 private:
  std::string titleKey_;
  ui::EdgeInsets contentInset_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace brenvik
