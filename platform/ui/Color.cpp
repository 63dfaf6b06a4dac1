/*
 * Builds colours as light and dark pairs and turns them into hex text. Both halves are filled when
 * a colour is made, so later reads pick a half and never call a provider again.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {
namespace {

std::string hexText(const Rgba& c) {
  // Clamps before scaling, so 1.2 prints as FF, and 0.5 gives 127.5, which rounds to 128 and
  // prints as 80.
  auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char text[16];
  // Opacity is judged after rounding: an alpha of 0.999 becomes 255 and prints without the alpha
  // pair.
  if (byte(c.alpha) == 255) {
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue));
  } else {
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
  }
  return text;
}

}  // namespace

Color Color::hex(uint32_t rgb, double alpha) {
  return rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Uses one half of each argument, so dynamic colours can be passed without nesting.
Color Color::dynamic(const Color& light, const Color& dark) { return Color(light.light_, dark.dark_); }

Color Color::dynamic(const std::function<Color(const TraitCollection&)>& provider) {
  TraitCollection lightTraits = TraitCollection::current();
  TraitCollection darkTraits = lightTraits;
  lightTraits.userInterfaceStyle = UserInterfaceStyle::light;
  darkTraits.userInterfaceStyle = UserInterfaceStyle::dark;
  return Color(provider(lightTraits).light_, provider(darkTraits).dark_);
}

Rgba Color::resolved() const { return resolved(TraitCollection::current().userInterfaceStyle); }

Color Color::withAlphaComponent(double alpha) const {
  Color c = *this;
  c.light_.alpha = alpha;
  c.dark_.alpha = alpha;
  return c;
}

std::string Color::description() const {
  if (!isDynamic()) return hexText(light_);
  return hexText(light_) + "/" + hexText(dark_);
}

}  // namespace ui
