#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

// Corners of a rectangle, combinable as bits.
enum CornerMask : unsigned {
  kMinXMinYCorner = 1,  // top left
  kMaxXMinYCorner = 2,  // top right
  kMinXMaxYCorner = 4,  // bottom left
  kMaxXMaxYCorner = 8,  // bottom right
  kAllCorners = 15,
};

// A rounded-rectangle outline, the only path the screens draw.
struct BezierPath {
  Rect rect;
  unsigned corners = kAllCorners;
  Size cornerRadii;

  static BezierPath roundedRect(Rect rect, unsigned corners, Size radii) { return {rect, corners, radii}; }
  static BezierPath roundedRect(Rect rect, double radius) { return {rect, kAllCorners, {radius, radius}}; }
  bool operator==(const BezierPath&) const = default;
};

// The drawing properties of a view: corners, clipping, shadow, border, mask and sublayers.
class Layer {
 public:
  virtual ~Layer() = default;

  Rect frame;
  double cornerRadius = 0;
  unsigned maskedCorners = kAllCorners;
  bool masksToBounds = false;
  std::optional<Color> shadowColor = Color::black();
  Size shadowOffset{0, -3};
  double shadowOpacity = 0;
  double shadowRadius = 3;
  double borderWidth = 0;
  Color borderColor = Color::black();
  std::shared_ptr<Layer> mask;

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  // Index 0 puts the layer below all others.
  void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
  void removeSublayer(const Layer& layer);

  // The line the screen text shows for this layer (a video, say); empty for plain drawing.
  virtual std::string renderedLine() const { return ""; }

 private:
  std::vector<std::shared_ptr<Layer>> sublayers_;
};

class ShapeLayer : public Layer {
 public:
  std::optional<BezierPath> path;
};

}  // namespace ui
