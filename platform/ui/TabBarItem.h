/*
 * Holds what a tab bar shows for one tab as plain values, with setters that store and notify
 * nobody. A controller's item is shared by pointer with the bar and its button, so a title changed
 * here appears the next time the button is rendered.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Shared.h"

namespace ui {

// The title and images of one tab. Items are compared by identity.
class TabBarItem : public Shared<TabBarItem> {
 public:
  TabBarItem() = default;
  TabBarItem(std::string title, std::shared_ptr<Image> image, int tag)
      : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}
  // A third argument of nullptr picks this constructor, since nullptr does not convert to int. The
  // tag stays 0.
  TabBarItem(std::string title, std::shared_ptr<Image> image, std::shared_ptr<Image> selectedImage)
      : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}
  // Lets a subclass be destroyed through a TabBarItem pointer, and makes the type polymorphic,
  // which self() needs to cast down to a subclass.
  virtual ~TabBarItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
  const std::shared_ptr<Image>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<Image> image) { selectedImage_ = std::move(image); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::string value) { badgeValue_ = std::move(value); }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> selectedImage_;
  int tag_ = 0;
  std::string badgeValue_;
  std::string accessibilityIdentifier_;
};

}  // namespace ui
