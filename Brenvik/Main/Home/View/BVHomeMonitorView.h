#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace brenvik {

// The dark card with two counters side by side: filters switched on and rules in force. The
// counters read "--" until the Home screen fills them.
class BVHomeMonitorView : public ui::View {
 public:
  BVHomeMonitorView();

  const std::shared_ptr<ui::View>& bgView() const { return bgView_; }
  const std::shared_ptr<ui::Label>& filtersDescLabel() const { return filtersDescLabel_; }
  const std::shared_ptr<ui::Label>& rulesDescLabel() const { return rulesDescLabel_; }

 private:
  std::shared_ptr<ui::View> bgView_ = std::make_shared<ui::View>();
  std::shared_ptr<ui::View> dividedLineView_ = std::make_shared<ui::View>();
  std::shared_ptr<ui::ImageView> filtersImageView_;
  std::shared_ptr<ui::ImageView> rulesImageView_;
  std::shared_ptr<ui::Label> filterTitleLabel_;
  std::shared_ptr<ui::Label> rulesTitleLabel_;
  std::shared_ptr<ui::Label> filtersDescLabel_;
  std::shared_ptr<ui::Label> rulesDescLabel_;
};

}  // namespace brenvik
