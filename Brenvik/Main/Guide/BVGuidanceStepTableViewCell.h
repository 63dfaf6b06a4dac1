#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvik {

// One step of the activation guide: a numbered badge, the step text and a thin rule beneath.
class BVGuidanceStepTableViewCell : public ui::TableViewCell {
 public:
  BVGuidanceStepTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<ui::Button>& stepBtn() const { return stepBtn_; }
  const std::shared_ptr<ui::Label>& stepTitle() const { return stepTitle_; }

 private:
  std::shared_ptr<ui::Button> stepBtn_ = std::make_shared<ui::Button>(ui::ButtonType::custom);
  std::shared_ptr<ui::Label> stepTitle_ = std::make_shared<ui::Label>();
  std::shared_ptr<ui::View> line_ = std::make_shared<ui::View>();
};

}  // namespace brenvik
