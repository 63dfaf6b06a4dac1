/*
 * Builds a table row around one content view, keeps that view the size of the row, and creates
 * each label inside it on first request. Later requests return the same label.
 */
#include "platform/ui/TableViewCell.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  contentView_->setFrame(bounds());
  addSubview(contentView_);
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    contentView_->addSubview(textLabel_);
  }
  return textLabel_;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    contentView_->addSubview(detailTextLabel_);
  }
  return detailTextLabel_;
}

void TableViewCell::setFrame(Rect frame) {
  View::setFrame(frame);
  // The origin is zero because the content view is placed within the cell: a frame of {0, 90, 320,
  // 60} gives {0, 0, 320, 60}.
  contentView_->setFrame({{0, 0}, frame.size});
}

void TableViewCell::setSelected(bool selected, bool animated) { selected_ = selected; }

std::string TableViewCell::renderedLine() const {
  if (!indexPath_) return "";
  return "row " + indexPath_->description() + (selected_ ? " selected" : "");
}

}  // namespace ui
