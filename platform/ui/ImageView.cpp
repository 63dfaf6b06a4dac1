/*
 * Holds a shared, possibly null image that sets the starting frame at construction and afterwards
 * decides the intrinsic size and the rendered line; both constructors turn user interaction off.
 */
#include "platform/ui/ImageView.h"

namespace ui {

ImageView::ImageView(std::shared_ptr<Image> image) : image_(std::move(image)) {
  setUserInteractionEnabled(false);
  if (image_) setFrame({{0, 0}, image_->size()});
}

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  contentMayHaveChanged();
}

Size ImageView::intrinsicContentSize() const { return image_ ? image_->size() : Size{-1, -1}; }

std::string ImageView::renderedLine() const { return image_ ? "image " + image_->description() : ""; }

}  // namespace ui
