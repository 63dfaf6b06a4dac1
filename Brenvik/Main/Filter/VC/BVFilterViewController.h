#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/WebExtensionSwitch.h"
#include "Brenvik/Main/ScopedObserver.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"

namespace foundation {
class UserDefaults;
}

namespace brenvik {

class BVCardCell;

// The Filter tab: eight feature cards, one per section. Two switch the web extension's features
// (expand full text, block jumps to apps) through the app group's defaults; three switch the
// safety lists and rebuild and reload the safety blocker; one opens the tag-blocking guide; two
// open the language lists and the user's own lists. Every card reads its state when it is drawn,
// so a reload shows what is stored. Main thread.
class BVFilterViewController : public BaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  BVFilterViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForFooterInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // Reloads the cards on the main queue.
  void reloadTableView();

  // The web-extension switches. `defaults` and `version` are what the card read when it was drawn.
  // Before iOS 15 they only show the notice; without the app group's defaults they write nothing
  // and show the failure display; otherwise they store the feature (storeWebExtensionFeature),
  // show "处理完成" for 1.5 s and redraw the cards.
  void updateExpandWebPage(bool isOn, const std::shared_ptr<foundation::UserDefaults>& defaults, int64_t version);
  void updateAntiJump(bool isOn, const std::shared_ptr<foundation::UserDefaults>& defaults, int64_t version);
  // The tag-blocking guide, from iOS 15; before, the notice.
  void showTagGuide();
  // Stores one safety list's switch, redraws the cards, and rebuilds and reloads the safety
  // blocker.
  void setSafetyList(const std::string& key, bool isOn);

  const std::vector<std::string>& titlesForRow() const { return titlesForRow_; }
  const std::vector<std::string>& subTitlesForRow() const { return subTitlesForRow_; }
  const std::vector<std::string>& buttonTitlesForRow() const { return buttonTitlesForRow_; }
  const std::shared_ptr<ui::TableView>& tableView();

 private:
  // Draws the card on or off and installs what its buttons run.
  void showCard(BVCardCell& cell, int section);
  static void showState(BVCardCell& cell, int section, bool isOn);
  void openScreenOfSection(int section);
  void switchWebExtension(WebExtensionFeature feature, bool isOn,
                          const std::shared_ptr<foundation::UserDefaults>& defaults, int64_t version);

  std::vector<std::string> titlesForRow_;
  std::vector<std::string> subTitlesForRow_;
  std::vector<std::string> buttonTitlesForRow_;
  std::vector<std::shared_ptr<ui::Image>> iconForRow_;
  std::shared_ptr<ui::TableView> tableView_;
  ScopedObserver filterChanged_;
};

}  // namespace brenvik
