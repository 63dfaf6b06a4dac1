#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { custom, system };

// A button with a title, title colour, image and background image per state; a state without its
// own value shows the normal state's. Its title label and image view show the current values.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::system);
  explicit Button(Rect frame);

  ButtonType buttonType() const { return type_; }

  std::optional<std::string> title(ControlState state) const;
  void setTitle(std::optional<std::string> title, ControlState state);
  std::optional<Color> titleColor(ControlState state) const;
  void setTitleColor(std::optional<Color> color, ControlState state);
  std::shared_ptr<Image> image(ControlState state) const;
  void setImage(std::shared_ptr<Image> image, ControlState state);
  std::shared_ptr<Image> backgroundImage(ControlState state) const;
  void setBackgroundImage(std::shared_ptr<Image> image, ControlState state);

  std::string currentTitle() const { return title(state()).value_or(""); }
  std::optional<Color> currentTitleColor() const { return titleColor(state()); }
  std::shared_ptr<Image> currentImage() const { return image(state()); }
  std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImage(state()); }

  // Not subviews: the button draws them.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  Size intrinsicContentSize() const override;
  // button "title" [image], with " selected" and " disabled" when so.
  std::string renderedLine() const override;

 protected:
  void stateDidChange() override { refresh(); }

 private:
  template <class T>
  static T valueFor(const std::map<ControlState, T>& values, ControlState state) {
    auto it = values.find(state);
    if (it == values.end()) it = values.find(ControlStateBit::normal);
    return it == values.end() ? T() : it->second;
  }
  void refresh();

  ButtonType type_;
  std::map<ControlState, std::optional<std::string>> titles_;
  std::map<ControlState, std::optional<Color>> titleColors_;
  std::map<ControlState, std::shared_ptr<Image>> images_;
  std::map<ControlState, std::shared_ptr<Image>> backgroundImages_;
  std::shared_ptr<Label> titleLabel_ = std::make_shared<Label>();
  std::shared_ptr<ImageView> imageView_ = std::make_shared<ImageView>();
};

}  // namespace ui
