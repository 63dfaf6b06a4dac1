#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/TraitCollection.h"

namespace ui {

// Components in 0...1.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  bool operator==(const Rgba&) const = default;
};

// A colour that is either fixed or follows the appearance (a light and a dark value). Both values
// are kept, so a colour compares and prints the same way whatever the current appearance is.
class Color {
 public:
  Color() = default;  // clear
  explicit Color(Rgba fixed) : light_(fixed), dark_(fixed) {}
  static Color rgba(double red, double green, double blue, double alpha = 1) {
    return Color(Rgba{red, green, blue, alpha});
  }
  static Color white(double white, double alpha = 1) { return rgba(white, white, white, alpha); }
  // 0xRRGGBB.
  static Color hex(uint32_t rgb, double alpha = 1);
  static Color dynamic(const Color& light, const Color& dark);
  // Asks the provider once for each appearance.
  static Color dynamic(const std::function<Color(const TraitCollection&)>& provider);

  static Color clear() { return Color(); }
  static Color black() { return white(0); }
  static Color whiteColor() { return white(1); }
  static Color lightGray() { return white(2.0 / 3); }
  static Color gray() { return white(0.5); }
  static Color systemGray() { return hex(0x8E8E93); }
  static Color systemGreen() { return dynamic(hex(0x34C759), hex(0x30D158)); }
  static Color systemBlue() { return dynamic(hex(0x007AFF), hex(0x0A84FF)); }

  bool isDynamic() const { return light_ != dark_; }
  const Rgba& light() const { return light_; }
  const Rgba& dark() const { return dark_; }
  Rgba resolved(UserInterfaceStyle style) const { return style == UserInterfaceStyle::dark ? dark_ : light_; }
  // Resolved against the current device's appearance.
  Rgba resolved() const;
  Color withAlphaComponent(double alpha) const;

  // "#RRGGBB" (with "AA" appended unless opaque); a dynamic colour prints both as "light/dark".
  std::string description() const;

  bool operator==(const Color&) const = default;

 private:
  Color(Rgba light, Rgba dark) : light_(light), dark_(dark) {}

  Rgba light_;
  Rgba dark_;
};

}  // namespace ui
