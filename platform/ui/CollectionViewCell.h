/*
 * Declares a view that carries a reuse identifier, a selection flag and an optional index path
 * beside a content view kept at its own size.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

namespace ui {

// An item of a collection; its content goes into contentView.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(Rect frame = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  const std::shared_ptr<View>& contentView() const { return contentView_; }

  bool isSelected() const { return selected_; }
  // Only stores the flag. An override that changes the look must also call this one, or isSelected
  // and renderedLine keep reporting the old state.
  virtual void setSelected(bool selected) { selected_ = selected; }
  virtual void prepareForReuse() {}

  const std::optional<IndexPath>& indexPath() const { return indexPath_; }
  void setIndexPath(std::optional<IndexPath> indexPath) { indexPath_ = indexPath; }

  void setFrame(Rect frame) override;
  // item 0.3, with " selected"
  std::string renderedLine() const override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_ = std::make_shared<View>();
  bool selected_ = false;
  // Empty until setIndexPath gives a position; renderedLine returns an empty string meanwhile.
  std::optional<IndexPath> indexPath_;
};

}  // namespace ui
