#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// A row with an icon, a title, a subtitle and a divider, loaded from the layout file
// "BVFilterTableViewCell". Its user sets the texts and the image.
class BVFilterTableViewCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;

  static std::shared_ptr<ui::Nib> nib();

  // Colours the title, subtitle and divider for both appearances.
  void awakeFromNib() override;

  std::weak_ptr<ui::ImageView> iconImageView;
  std::weak_ptr<ui::Label> mainTitleLabel;
  std::weak_ptr<ui::Label> subTitleLabel;
  std::weak_ptr<ui::View> dividedLine;
};

inline constexpr const char* kFilterCellIdentifier = "BVFilterTableViewCell";

}  // namespace brenvik
