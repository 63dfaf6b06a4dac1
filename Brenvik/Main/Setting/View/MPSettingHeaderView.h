#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace brenvik {

// The top of the Settings table: the application's logo above "Version " and its version, on a
// clear background.
class MPSettingHeaderView : public ui::View {
 public:
  explicit MPSettingHeaderView(ui::Rect frame = {});

  const std::shared_ptr<ui::ImageView>& logoView() const { return logoView_; }
  const std::shared_ptr<ui::Label>& versionLabel() const { return versionLabel_; }

 private:
  std::shared_ptr<ui::ImageView> logoView_ = std::make_shared<ui::ImageView>(ui::Image::named("Logo"));
  std::shared_ptr<ui::Label> versionLabel_ = std::make_shared<ui::Label>();
};

}  // namespace brenvik
