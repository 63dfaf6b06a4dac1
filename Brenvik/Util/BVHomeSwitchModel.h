/*
 * Carries the texts, images and colours of one switch tile from the code that builds it to the
 * code that draws it. Values are set once in the constructor and there are no setters, so a
 * changed tile needs a new model.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace brenvik {

// One switch tile of the Home screen.
class BVHomeSwitchModel {
 public:
  // Arguments are taken by value and moved in. Images are shared with the caller and not checked,
  // so a null image comes back as null.
  BVHomeSwitchModel(std::string title, std::string subTitle, std::shared_ptr<ui::Image> bgImage,
                    std::shared_ptr<ui::Image> iconImage, ui::Color switchTintColor, ui::Color switchShadowColor)
      : title_(std::move(title)),
        subTitle_(std::move(subTitle)),
        bgImage_(std::move(bgImage)),
        iconImage_(std::move(iconImage)),
        switchTintColor_(std::move(switchTintColor)),
        switchShadowColor_(std::move(switchShadowColor)) {}

  const std::string& title() const { return title_; }
  const std::string& subTitle() const { return subTitle_; }
  const std::shared_ptr<ui::Image>& bgImage() const { return bgImage_; }
  const std::shared_ptr<ui::Image>& iconImage() const { return iconImage_; }
  const ui::Color& switchTintColor() const { return switchTintColor_; }
  const ui::Color& switchShadowColor() const { return switchShadowColor_; }

 private:
  std::string title_;
  std::string subTitle_;
  std::shared_ptr<ui::Image> bgImage_;
  std::shared_ptr<ui::Image> iconImage_;
  ui::Color switchTintColor_;
  ui::Color switchShadowColor_;
};

}  // namespace brenvik
