/*
 * Plain value types for styled text: a string together with one set of optional attributes for all
 * of it. Equality compares by value down through the paragraph style, so two texts are equal only
 * when both characters and styling match.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace ui {

enum class TextAlignment { natural, left, center, right, justified };
enum class LineBreakMode { byWordWrapping, byCharWrapping, byClipping, byTruncatingHead, byTruncatingTail, byTruncatingMiddle };

// The measures are compared as exact doubles, so values that differ only by rounding make two
// styles unequal.
struct ParagraphStyle {
  double lineSpacing = 0;
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;
  TextAlignment alignment = TextAlignment::natural;
  LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
  bool operator==(const ParagraphStyle&) const = default;
};

// An empty optional means the attribute was not given. That is not the same as a default: a
// paragraphStyle holding ParagraphStyle{} is unequal to an empty one.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<ParagraphStyle> paragraphStyle;
  bool operator==(const TextAttributes&) const = default;
};

// Text whose attributes cover its whole length, the only way the screens style text.
class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string string, TextAttributes attributes = {})
      : string_(std::move(string)), attributes_(std::move(attributes)) {}

  const std::string& string() const { return string_; }
  const TextAttributes& attributes() const { return attributes_; }
  bool operator==(const AttributedString&) const = default;

 private:
  std::string string_;
  TextAttributes attributes_;
};

}  // namespace ui
