#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace foundation {
class Bundle;
}

namespace ui {

enum class ImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

// An image without pixels: an asset name (or the address it was loaded from), how it is rendered
// and the tint it was drawn with.
class Image {
 public:
  // An image of the application's asset catalogue; none for an empty name.
  static std::shared_ptr<Image> named(const std::string& name);
  // An image of a resource bundle: present only when the bundle holds "<name>.png".
  static std::shared_ptr<Image> named(const std::string& name, const foundation::Bundle& bundle);
  // Decoded bytes, for example from the network; none for empty data.
  static std::shared_ptr<Image> withData(std::vector<uint8_t> data, std::string source);

  const std::string& name() const { return name_; }
  const std::string& source() const { return source_; }
  const std::vector<uint8_t>& data() const { return data_; }
  Size size() const { return size_; }
  void setSize(Size size) { size_ = size; }

  ImageRenderingMode renderingMode() const { return renderingMode_; }
  std::shared_ptr<Image> withRenderingMode(ImageRenderingMode mode) const;
  const std::optional<Color>& tintColor() const { return tintColor_; }
  std::shared_ptr<Image> withTintColor(const Color& color) const;

  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

  // The name (or source), with the rendering mode and tint when set: "Logo", "backBtn original",
  // "AdBlock_TabBar tinted #4F7C65".
  std::string description() const;

 private:
  std::string name_;
  std::string source_;
  std::vector<uint8_t> data_;
  Size size_;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::automatic;
  std::optional<Color> tintColor_;
  std::string accessibilityIdentifier_;
};

}  // namespace ui
