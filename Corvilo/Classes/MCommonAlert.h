#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Corvilo/Classes/MCommonAlertItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace corvilo {

// The card every prompt of the framework is shown on: a dimmed screen with a rounded card holding a
// header image, a discount badge beside the title, the title, a scrolling detail text under a
// fading mask, an action button and a close button.
//
//   auto card = std::make_shared<MCommonAlert>(MCommonAlertItem{std::nullopt, nullptr, "标题", "正文", "好"});
//   card->setActionButtonDidTapped([] { ... });
//   hollin::Util::topViewController()->present(card, true);
//
// The action button runs its action and then dismisses the card; the close button dismisses it and
// then runs the dismiss handler. Images come from the framework's images bundle. Main thread only.
class MCommonAlert : public ui::ViewController {
 public:
  explicit MCommonAlert(MCommonAlertItem details);

  const std::function<void()>& dismissHandler() const { return dismissHandler_; }
  void setDismissHandler(std::function<void()> handler) { dismissHandler_ = std::move(handler); }
  const std::function<void()>& actionButtonDidTapped() const { return actionButtonDidTapped_; }
  void setActionButtonDidTapped(std::function<void()> action) { actionButtonDidTapped_ = std::move(action); }
  const std::optional<MCommonAlertItem>& alertItems() const { return alertItems_; }

  // Built on first access, then kept.
  virtual const std::shared_ptr<ui::View>& containerView();
  virtual const std::shared_ptr<ui::Button>& closeButton();
  virtual const std::shared_ptr<ui::ImageView>& bgImageV();
  virtual const std::shared_ptr<ui::Label>& titleLabel();
  virtual const std::shared_ptr<ui::TextView>& textView();
  virtual const std::shared_ptr<ui::ImageView>& textVMaskImageV();
  virtual const std::shared_ptr<ui::ImageView>& titleTrailImageV();
  virtual const std::shared_ptr<ui::Label>& discountLabel();
  virtual const std::shared_ptr<ui::Button>& knowDetailButton();

  void viewDidLoad() override;

  void clickCloseButton();
  void clickActionButton();

 protected:
  virtual void addViews();
  virtual void layoutViews();

 private:
  bool hasDiscount() const { return alertItems_ && alertItems_->discount.has_value(); }

  std::function<void()> dismissHandler_;
  std::function<void()> actionButtonDidTapped_;
  std::optional<MCommonAlertItem> alertItems_;
  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<ui::ImageView> bgImageV_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::TextView> textView_;
  std::shared_ptr<ui::ImageView> textVMaskImageV_;
  std::shared_ptr<ui::ImageView> titleTrailImageV_;
  std::shared_ptr<ui::Label> discountLabel_;
  std::shared_ptr<ui::Button> knowDetailButton_;
};

}  // namespace corvilo
