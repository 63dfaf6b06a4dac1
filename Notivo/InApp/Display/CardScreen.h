#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Notivo/InApp/Display/OLPCardCloseButton.h"
#include "Notivo/InApp/Display/OLPCardSetting.h"
#include "Notivo/InApp/OLPADModel.h"
#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace notivo::internal {

// The card tags: the container laid over the key window and what it holds.
enum CardTag : int {
  kCardContainerTag = 2017,
  kCardDimmingTag = 2018,
  kCardViewTag = 2019,
  kCardImageTag = 2020,
  kCardCloseButtonTag = 2021,
  kCardTitleTag = 2022,
  kCardContentTag = 2023,
  kCardButtonTag = 2024,
  kCardOwnButtonTag = 2025,
};

// Columns of a card row ("OLPCardCacheTable").
enum CardColumn : int {
  kCardDisplayTimesColumn = 4,
  kCardDisplayTimeColumn = 5,
  kCardContentColumn = 6,
  kCardStateColumn = 7,
  kCardImageColumn = 8,
};

// The cards on screen: builds a card for its kind, lays it over the key window (or queues it
// behind the card already there), records each display, answers the card's controls, shows the
// next queued card, and lays the card out again when the status bar turns. Main thread only.
class CardScreen : public std::enable_shared_from_this<CardScreen> {
 public:
  // A built card waiting for the one on screen.
  struct Entry {
    std::shared_ptr<OLPADModel> cardModel;
    std::string label;
    std::shared_ptr<ui::View> view;
    OLPRow result;  // the message's "OLPCardCacheTable" row
  };
  // What the card singleton keeps for the screen: the label's setting and the web-page class.
  struct Environment {
    std::function<std::optional<OLPCardSetting>(const std::string& label)> setting;
    std::function<std::string()> webViewClassString;
  };

  explicit CardScreen(Environment environment) : environment_(std::move(environment)) {}

  // The builders; each builds only its own kinds (2 and 3; 4; 5 and 6) and nothing else.
  void initCardViewWithModel(const std::shared_ptr<OLPADModel>& model, std::shared_ptr<ui::Image> image,
                             const std::string& label, const OLPRow& row);
  void initCustomCardViewWithModel(const std::shared_ptr<OLPADModel>& model, std::shared_ptr<ui::Image> image,
                                   const std::string& label, const OLPRow& row);
  void initPlainTextWithModel(const std::shared_ptr<OLPADModel>& model, const std::string& label, const OLPRow& row);

  // Stamps the display, lowers the count left and reports it.
  void dealWithDisplayStatWithResult(const OLPRow& row, const OLPADModel& model);

  // The controls: image tap, close button, the app's own button, the plain-text button.
  void imagetap();
  void remove();
  void custombuttonclick();
  void plainbuttonclick();

  // Closes the card, then opens the link.
  void openUrlWithUrl(const std::string& url);
  // Takes the card off the key window and shows the next queued one.
  void displayNextView();
  void statusBarOrientationChange();

  const std::shared_ptr<OLPADModel>& curModel() const { return curModel_; }
  const std::string& curLabel() const { return curLabel_; }
  const std::deque<Entry>& displayviews() const { return displayviews_; }
  std::shared_ptr<OLPCardCloseButton> closeBtn() const { return closeBtn_.lock(); }

 private:
  std::shared_ptr<ui::View> buildImageCard(const OLPADModel& model, std::shared_ptr<ui::Image> image,
                                           bool withCloseButton, const OLPCardSetting* setting);
  std::shared_ptr<ui::View> buildPlainTextCard(const OLPADModel& model, const OLPCardSetting& setting);
  void showOrQueue(Entry entry);
  void present(const Entry& entry, bool layOutFirst);
  // Lays the card out for the screen's shape (landscape when wider than high).
  void layOutAtBuild(ui::View& container, std::int64_t kind, const OLPCardSetting* setting) const;
  void layOut(ui::View& container, std::int64_t kind, ui::Size cardSize) const;
  // The first steps of every control: finds the close button, switches the used control off,
  // counts the click and sends the message's counters.
  void useControl(int usedTag, OLPStatisticsColumn column);

  const Environment environment_;
  std::shared_ptr<OLPADModel> curModel_;
  std::string curLabel_;
  std::deque<Entry> displayviews_;
  std::weak_ptr<OLPCardCloseButton> closeBtn_;
};

// The card container on the key window: its top-most subview tagged 2017, if any.
std::shared_ptr<ui::View> cardContainerOnKeyWindow();

}  // namespace notivo::internal
