/*
 * Keeps the content view filling its cell, taking the cell's size at construction and again on
 * each setFrame, and describes the cell as text.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(Rect frame) : View(frame) {
  // The base constructor cannot reach this class's setFrame override, so the content view is sized
  // here.
  contentView_->setFrame(bounds());
  addSubview(contentView_);
}

void CollectionViewCell::setFrame(Rect frame) {
  View::setFrame(frame);
  contentView_->setFrame({{0, 0}, frame.size});
}

std::string CollectionViewCell::renderedLine() const {
  if (!indexPath_) return "";
  return "item " + indexPath_->description() + (selected_ ? " selected" : "");
}

}  // namespace ui
