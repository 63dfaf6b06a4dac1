/*
 * Builds image descriptions that hold a name or encoded bytes and a source, with no pixels.
 * Variants are made by copying, so an image that is already shared keeps its mode and tint.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"

namespace ui {

std::shared_ptr<Image> Image::named(const std::string& name) {
  if (name.empty()) return nullptr;
  auto image = std::make_shared<Image>();
  image->name_ = name;
  return image;
}

std::shared_ptr<Image> Image::named(const std::string& name, const foundation::Bundle& bundle) {
  // The bundle only decides whether the image exists; the path found is not kept, and the result
  // equals one made from the name alone.
  if (name.empty() || !bundle.pathForResource(name, "png")) return nullptr;
  return named(name);
}

std::shared_ptr<Image> Image::withData(std::vector<uint8_t> data, std::string source) {
  if (data.empty()) return nullptr;
  auto image = std::make_shared<Image>();
  image->data_ = std::move(data);
  image->source_ = std::move(source);
  return image;
}

std::shared_ptr<Image> Image::withRenderingMode(ImageRenderingMode mode) const {
  // The copy carries everything over, including the bytes and an earlier tint, so mode and tint
  // can be set in either order.
  auto copy = std::make_shared<Image>(*this);
  copy->renderingMode_ = mode;
  return copy;
}

std::shared_ptr<Image> Image::withTintColor(const Color& color) const {
  auto copy = std::make_shared<Image>(*this);
  copy->tintColor_ = color;
  return copy;
}

std::string Image::description() const {
  // Images made from data have no name, so their source stands in. The automatic mode adds no
  // word.
  std::string text = name_.empty() ? source_ : name_;
  if (renderingMode_ == ImageRenderingMode::alwaysOriginal) text += " original";
  if (renderingMode_ == ImageRenderingMode::alwaysTemplate) text += " template";
  if (tintColor_) text += " tinted " + tintColor_->description();
  return text;
}

}  // namespace ui
