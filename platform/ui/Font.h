#pragma once

#include <string>

namespace ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// The system font at a size and weight; the only font family the screens use.
struct Font {
  double pointSize = 17;
  FontWeight weight = FontWeight::regular;

  static Font systemFont(double size, FontWeight weight = FontWeight::regular) { return {size, weight}; }
  static Font boldSystemFont(double size) { return {size, FontWeight::bold}; }
  // The preferred font of body text at the platform's default text size; the device offers no
  // other text size.
  static Font preferredBodyFont() { return {17, FontWeight::regular}; }
  Font withSize(double size) const { return {size, weight}; }
  double lineHeight() const { return pointSize * 1.2; }

  // "system 15 semibold"
  std::string description() const;
  bool operator==(const Font&) const = default;
};

const char* weightName(FontWeight weight);

}  // namespace ui
