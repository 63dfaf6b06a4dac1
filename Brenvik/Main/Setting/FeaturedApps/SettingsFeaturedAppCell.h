#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// One featured app: its square icon with rounded corners and a thin border, and its name beside
// it. Built in code, on a clear background.
class SettingsFeaturedAppCell : public ui::TableViewCell {
 public:
  SettingsFeaturedAppCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  // The icon's edge length.
  void setIconSize(double size);

 private:
  std::shared_ptr<ui::ImageView> iconImageView_ = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::Label> titleLabel_ = std::make_shared<ui::Label>();
};

}  // namespace brenvik
