#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shared.h"

namespace ui {

class View;

enum class BarButtonItemStyle { plain, done };

// A button of a navigation bar: a title, an image or a custom view, and the action a tap sends.
class BarButtonItem : public Shared<BarButtonItem> {
 public:
  BarButtonItem(std::string title, BarButtonItemStyle style, std::function<void()> action);
  BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, std::function<void()> action);
  // A tap reaches the custom view itself (a button gets its events).
  explicit BarButtonItem(std::shared_ptr<View> customView);
  virtual ~BarButtonItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
  BarButtonItemStyle style() const { return style_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color) { tintColor_ = std::move(color); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
  void setAction(std::function<void()> action) { action_ = std::move(action); }

  // What a person taps: sends the action, or taps the custom view.
  void tap();
  // "[title]", "[image name]", or the custom view's line.
  std::string renderedText() const;

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::plain;
  std::shared_ptr<View> customView_;
  std::optional<Color> tintColor_;
  bool enabled_ = true;
  std::string accessibilityIdentifier_;
  std::function<void()> action_;
};

}  // namespace ui
