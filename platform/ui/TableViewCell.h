/*
 * Declares a table row that carries its own state, such as its reuse identifier, selection and the
 * index path it is shown at. The state setters only store values; of that state, the selection and
 * the index path are what renderedLine shows.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

enum class TableViewCellStyle { defaultStyle, value1, value2, subtitle };
enum class TableViewCellSelectionStyle { none, blue, gray, defaultStyle };
enum class TableViewCellAccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark };

// A row of a table. Its content goes into contentView; the default style's labels are made on
// first access.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::defaultStyle, std::string reuseIdentifier = "");

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  TableViewCellStyle style() const { return style_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  // Not const, since the first call creates the label and adds it to the content view. The
  // reference is to the cell's own pointer, so copy it to keep the label beyond the cell's life.
  const std::shared_ptr<Label>& textLabel();
  const std::shared_ptr<Label>& detailTextLabel();

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type) { accessoryType_ = type; }

  bool isSelected() const { return selected_; }
  // Virtual so that a subclass can react to the change; this version stores the flag at once and
  // ignores `animated`.
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated) { highlighted_ = highlighted; }
  // Called when the table hands the cell out again.
  virtual void prepareForReuse() {}

  // Where the table shows the cell.
  const std::optional<IndexPath>& indexPath() const { return indexPath_; }
  // Passing nullopt takes the position away, after which renderedLine returns an empty string.
  void setIndexPath(std::optional<IndexPath> indexPath) { indexPath_ = indexPath; }

  // Keeps the content view covering the cell.
  void setFrame(Rect frame) override;
  // row 0.1, with " selected"
  std::string renderedLine() const override;

 private:
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  // Made before the constructor body runs, which sizes it and adds it as a subview. It has no
  // setter and stays the same object for the cell's whole life.
  std::shared_ptr<View> contentView_ = std::make_shared<View>();
  // Null until textLabel() is first called, so a cell that is never asked for it has no such
  // subview.
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::defaultStyle;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::none;
  bool selected_ = false;
  bool highlighted_ = false;
  std::optional<IndexPath> indexPath_;
};

}  // namespace ui
