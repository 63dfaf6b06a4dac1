#pragma once

#include <functional>
#include <memory>

#include "Brenvik/Main/Home/View/BVHomeMonitorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace brenvik {

// The top of the Home screen: a background picture, the logo, a two-line status text and the
// counter card along its bottom. The activation guide shows it with the card hidden and a title of
// its own.
class BVHomeTopView : public ui::View {
 public:
  BVHomeTopView();

  // Run by didTapAllowBtn when set. No control of the header sends that action, and nothing sets
  // the handler yet.
  std::function<void()> actionHandler;
  void didTapAllowBtn() const {
    if (actionHandler) actionHandler();
  }

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
  const std::shared_ptr<BVHomeMonitorView>& monitorView() const { return monitorView_; }

 private:
  std::shared_ptr<ui::ImageView> topBg_;
  std::shared_ptr<ui::Label> titleLabel_ = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> tipsLabel_ = std::make_shared<ui::Label>();
  std::shared_ptr<ui::ImageView> iconImageView_;
  std::shared_ptr<BVHomeMonitorView> monitorView_ = std::make_shared<BVHomeMonitorView>();
};

}  // namespace brenvik
