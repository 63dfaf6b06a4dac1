#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/BlockList.h"
#include "Brenvik/Main/Filter/View/BVAddLinkView.h"
#include "Brenvik/Main/Filter/View/BVListSwitchView.h"
#include "Brenvik/Main/ScopedObserver.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

namespace brenvik {

// The editor of one of the user's domain lists: its on/off switch, the table of its domains, an
// add button (while the list is on) that brings up the add sheet above the keyboard, and deletion
// with confirmation. A typed link is checked with hollin::Util::isUrlValid and kept as its host
// name in lower case. Every change of the domains is stored at once and written to the list's rule
// file 0.1 s later (changeStoredDomains); when that write fails, the screen shows the list as
// stored again. Main thread.
class BVCustomListViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
 public:
  explicit BVCustomListViewController(BlockList type);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void traitCollectionDidChange(const ui::TraitCollection& previous) override;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // Asks whether to delete the domain: an action sheet, then a confirmation alert.
  void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // Actions of the controls and notifications.
  void clickAddButton();
  void clickCancelButton();
  void clickAddLinkButton();
  void clickOnOffTapped();
  void textFieldEditingChanged(ui::Control& sender);
  void keyboardWillChange(const foundation::Notification& notification);
  void keyboardFrameChanged(const foundation::Notification& notification);
  void becomeActive(const foundation::Notification& notification);

  BlockList type() const { return type_; }
  const std::vector<std::string>& result() const { return result_; }
  const std::optional<double>& deltaY() const { return deltaY_; }
  const std::shared_ptr<BVAddLinkView>& toolBar();
  const std::shared_ptr<ui::TableView>& tableView();
  const std::shared_ptr<BVListSwitchView>& switchView();

 private:
  void setupNavigationItem();
  void showSwitchState(bool isOn);
  void reloadResult();
  // Stores the changed list and saves its rule file; after a failed save the table shows what is
  // stored again.
  void storeDomainsAndSave(std::vector<std::string> domains);
  void confirmDeletion();
  void deleteSelectedDomain();

  BlockList type_;
  std::optional<double> deltaY_;
  std::shared_ptr<BVAddLinkView> toolBar_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<BVListSwitchView> switchView_;
  std::vector<std::string> result_;
  std::optional<int> selectedCell_;
  std::shared_ptr<ui::Constraint> toolBarBottom_;
  ScopedObserver keyboardShows_;
  ScopedObserver keyboardHides_;
  ScopedObserver becomesActive_;
};

}  // namespace brenvik
