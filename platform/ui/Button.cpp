/*
 * Stores a button's title, colour and images per state and copies those of the current state into
 * its label and image view. Each setter, and a change of state, ends in refresh(), which keeps the
 * two views in step with the maps.
 */
#include "platform/ui/Button.h"

#include "platform/ui/internal/Quote.h"

namespace ui {

Button::Button(ButtonType type) : type_(type) { titleLabel_->setFont(Font::systemFont(15)); }

// A button made from a frame is custom, so its title falls back to white and not to the tint
// colour.
Button::Button(Rect frame) : Control(frame), type_(ButtonType::custom) { titleLabel_->setFont(Font::systemFont(15)); }

std::optional<std::string> Button::title(ControlState state) const { return valueFor(titles_, state); }

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  // An empty title is stored as a value of its own: the state then shows no title and does not
  // fall back to the normal state's.
  titles_[state] = std::move(title);
  refresh();
}

// Looks for the state's colour, then the normal state's. If neither is set, a system button takes
// the tint colour and a custom one white.
std::optional<Color> Button::titleColor(ControlState state) const {
  auto color = valueFor(titleColors_, state);
  if (!color && type_ == ButtonType::system) return tintColor();
  if (!color) return Color::whiteColor();
  return color;
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  titleColors_[state] = std::move(color);
  refresh();
}

std::shared_ptr<Image> Button::image(ControlState state) const { return valueFor(images_, state); }

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
  images_[state] = std::move(image);
  refresh();
}

std::shared_ptr<Image> Button::backgroundImage(ControlState state) const { return valueFor(backgroundImages_, state); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
  backgroundImages_[state] = std::move(image);
  refresh();
}

void Button::refresh() {
  titleLabel_->setText(currentTitle());
  if (auto color = currentTitleColor()) titleLabel_->setTextColor(*color);
  imageView_->setImage(currentImage());
  contentMayHaveChanged();
}

Size Button::intrinsicContentSize() const {
  Size title = titleLabel_->intrinsicContentSize();
  Size image = currentImage() ? currentImage()->size() : Size{};
  // Title and image stand side by side: a title of 40 by 18 with an image of 20 by 24 gives 60 by
  // 24.
  return {title.width + image.width, std::max(title.height, image.height)};
}

std::string Button::renderedLine() const {
  std::string text = currentTitle();
  auto image = currentImage();
  if (text.empty() && !image) return "button" + stateSuffix();
  std::string line = "button";
  if (!text.empty()) line += " " + internal::quoted(text);
  if (image) line += " [" + image->description() + "]";
  if (isSelected()) line += " selected";
  return line + stateSuffix();
}

}  // namespace ui
