/*
 * Declares a view around a shared image that may be null; a null image gives an empty rendered
 * line and an intrinsic size of -1 by -1.
 */
#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
 public:
  explicit ImageView(std::shared_ptr<Image> image = nullptr);
  explicit ImageView(Rect frame);

  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);

  Size intrinsicContentSize() const override;
  std::string renderedLine() const override;

 private:
  std::shared_ptr<Image> image_;
};

}  // namespace ui
