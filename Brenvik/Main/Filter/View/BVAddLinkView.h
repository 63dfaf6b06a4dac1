#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace brenvik {

// The sheet in which the user types a domain: a dimmed backdrop and, on its bottom edge, a card
// 198 points high with a header (cancel, "添加链接", add), a hint and a text field. It has no
// actions of its own; the domain editor wires the controls, sets the hint and moves the sheet.
// The add button starts disabled.
class BVAddLinkView : public ui::View {
 public:
  explicit BVAddLinkView(ui::Rect frame = {});

  const std::shared_ptr<ui::View>& backgroundView();
  const std::shared_ptr<ui::View>& wrapper();
  const std::shared_ptr<ui::View>& headerView();
  const std::shared_ptr<ui::Label>& titleLabel();
  const std::shared_ptr<ui::Button>& cancelButton();
  const std::shared_ptr<ui::Button>& addButton();
  const std::shared_ptr<ui::Label>& contentLabel();
  const std::shared_ptr<ui::View>& textFieldView();
  const std::shared_ptr<ui::TextField>& textField();

 private:
  void layOut();

  std::shared_ptr<ui::View> backgroundView_;
  std::shared_ptr<ui::View> wrapper_;
  std::shared_ptr<ui::View> headerView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> addButton_;
  std::shared_ptr<ui::Label> contentLabel_;
  std::shared_ptr<ui::View> textFieldView_;
  std::shared_ptr<ui::TextField> textField_;
};

}  // namespace brenvik
