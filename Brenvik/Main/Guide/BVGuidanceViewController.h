#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Home/View/BVHomeTopView.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace brenvik {

// The page that tells the user how to switch the content blockers on in the system settings: a
// header saying that blocking is off, a lead text, a title and four numbered steps. It has no
// controls; the tab bar controller presents and dismisses it.
class BVGuidanceViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  BVGuidanceViewController();
  ~BVGuidanceViewController() override;

  void viewDidLoad() override;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // The step texts, localised when the page is made.
  const std::vector<std::string>& guidanceData() const { return guidanceData_; }

  const std::shared_ptr<BVHomeTopView>& topView();
  const std::shared_ptr<ui::Label>& activationLabel();
  const std::shared_ptr<ui::TableView>& tableView();

 private:
  const std::shared_ptr<ui::Label>& tipLabel();
  const std::shared_ptr<ui::View>& line();

  std::vector<std::string> guidanceData_;
  std::shared_ptr<BVHomeTopView> topView_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::Label> activationLabel_;
  std::shared_ptr<ui::View> line_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace brenvik
