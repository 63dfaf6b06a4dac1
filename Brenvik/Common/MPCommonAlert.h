#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace brenvik {

// The content of the app's offer card. The badge shows only when isShowDiscount is true.
struct MPCommonAlertItem {
  std::optional<bool> isShowDiscount;
  std::optional<std::string> discount;
  std::shared_ptr<ui::Image> bgImg;
  std::optional<std::string> title;
  std::optional<std::string> detailText;
  std::optional<std::string> actionButtonTitle;
};

// The app's own card for offers and updates: the framework's card with the app's images, a plain
// label for the body and a title as wide as its text, so that the badge sits on the title's end.
// Both buttons are reported to analytics. The close button dismisses the card and then runs the
// dismiss handler; the action button runs its action and leaves the card up, for the action to
// decide. Main thread only.
class MPCommonAlert : public ui::ViewController {
 public:
  explicit MPCommonAlert(MPCommonAlertItem details);

  const std::function<void()>& dismissHandler() const { return dismissHandler_; }
  void setDismissHandler(std::function<void()> handler) { dismissHandler_ = std::move(handler); }
  const std::function<void()>& actionButtonDidTapped() const { return actionButtonDidTapped_; }
  void setActionButtonDidTapped(std::function<void()> action) { actionButtonDidTapped_ = std::move(action); }
  const std::optional<MPCommonAlertItem>& datas() const { return datas_; }

  // Built on first access, then kept.
  const std::shared_ptr<ui::View>& containerView();
  const std::shared_ptr<ui::Button>& closeButton();
  const std::shared_ptr<ui::ImageView>& bgImageV();
  const std::shared_ptr<ui::Label>& titleLabel();
  const std::shared_ptr<ui::Label>& detailLabel();
  const std::shared_ptr<ui::ImageView>& titleTrailImageV();
  const std::shared_ptr<ui::Label>& discountLabel();
  const std::shared_ptr<ui::Button>& knowDetailButton();

  void viewDidLoad() override;

  void clickCloseButton();
  void clickActionButton();

 private:
  void addViews();
  void layoutViews();

  std::function<void()> dismissHandler_;
  std::function<void()> actionButtonDidTapped_;
  std::optional<MPCommonAlertItem> datas_;
  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<ui::ImageView> bgImageV_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> detailLabel_;
  std::shared_ptr<ui::ImageView> titleTrailImageV_;
  std::shared_ptr<ui::Label> discountLabel_;
  std::shared_ptr<ui::Button> knowDetailButton_;
};

}  // namespace brenvik
