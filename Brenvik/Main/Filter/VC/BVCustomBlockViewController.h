#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace brenvik {

// "自定义过滤器": two rows, the allow list and the block list, each with the number of domains it
// holds (counted afresh each time the screen is about to show). A row opens the list's editor.
class BVCustomBlockViewController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  const std::shared_ptr<ui::TableView>& tableView();

 private:
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace brenvik
