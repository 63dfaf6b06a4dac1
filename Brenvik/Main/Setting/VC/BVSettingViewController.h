#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppsView.h"
#include "Brenvik/Main/Setting/View/MPSettingHeaderView.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/TableView.h"

namespace brenvik {

// The Settings tab: a grouped table under the logo and version header and the featured apps,
// with a section of three actions (feedback mail, share, rating) and one of two documents
// (privacy policy, user agreement) that open in the browser. Reports its page and the action taps.
// Main thread.
class BVSettingViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  // Localises the row titles; no view is built yet.
  BVSettingViewController();
  ~BVSettingViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // Section 0: the header block, 160 points and the featured apps; the others a 10-point gap.
  double heightForHeaderInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  const std::vector<std::string>& titlesForSection_0() const { return titlesForSection_0_; }
  const std::vector<std::string>& titlesForSection_1() const { return titlesForSection_1_; }
  const std::shared_ptr<MPSettingHeaderView>& headerView();
  const std::shared_ptr<ui::TableView>& tableView();
  // Made once, with the featured apps and their style as they are then.
  const std::shared_ptr<SettingsFeaturedAppsView>& featureApps();

 private:
  void runAction(const ui::IndexPath& indexPath);

  std::vector<std::string> titlesForSection_0_;
  std::vector<std::string> titlesForSection_1_;
  std::shared_ptr<MPSettingHeaderView> headerView_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<SettingsFeaturedAppsView> featureApps_;
};

}  // namespace brenvik
