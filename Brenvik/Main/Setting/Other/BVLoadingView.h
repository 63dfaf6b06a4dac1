#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace brenvik {

// A full-screen placeholder with the logo and the application's name, for a screen to lay over
// its content while it prepares.
class BVLoadingView : public ui::View {
 public:
  explicit BVLoadingView(ui::Rect frame);

  const std::shared_ptr<ui::ImageView>& logoImgV() const { return logoImgV_; }
  const std::shared_ptr<ui::Label>& appTitleL() const { return appTitleL_; }

 private:
  std::shared_ptr<ui::ImageView> logoImgV_;
  std::shared_ptr<ui::Label> appTitleL_ = std::make_shared<ui::Label>();
};

}  // namespace brenvik
