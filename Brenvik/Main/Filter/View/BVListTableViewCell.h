#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// A row of the domain table: the domain and a separator line along the bottom. No selection
// highlight, clear background.
class BVListTableViewCell : public ui::TableViewCell {
 public:
  BVListTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<ui::Label>& titleLabel();
  const std::shared_ptr<ui::View>& line();

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::View> line_;
};

inline constexpr const char* kListCellIdentifier = "BVListTableViewCell";

}  // namespace brenvik
